#include "dsp/filters/LinearPhaseEqualizer.h"

#include <cmath>
#include <vector>

LinearPhaseEqualizer::LinearPhaseEqualizer() = default;

LinearPhaseEqualizer::~LinearPhaseEqualizer()
{
    stopTimer();
}

namespace
{
bool sameSettings (const CharacterEqualizer::Settings& a, const CharacterEqualizer::Settings& b) noexcept
{
    return a.sampleRate == b.sampleRate && a.curveIndex == b.curveIndex && a.lowGainDb == b.lowGainDb &&
           a.midGainDb == b.midGainDb && a.highGainDb == b.highGainDb && a.lowCutHz == b.lowCutHz &&
           a.highCutHz == b.highCutHz;
}

// Whether version a was counted after version b (the counter may wrap).
bool isNewer (std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::int32_t> (a - b) > 0;
}
} // namespace

void LinearPhaseEqualizer::prepare (const juce::dsp::ProcessSpec& processSpec, CharacterEqualizer& equalizer)
{
    characterEq = &equalizer;
    sampleRate = (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    maxBlock = juce::jmax (1, static_cast<int> (processSpec.maximumBlockSize));

    history.setSize (2, numTaps - 1);
    history.clear();
    historyPosition = 0;
    primeScratch.setSize (2, maxBlock);

    // Nothing processes now, so a response designed for the previous rate is dropped
    // and the current one goes straight in; prepare makes it active at once.
    slotState.store (slotEmpty, std::memory_order_relaxed);
    postedTaps = {};
    activeVersion = settingsVersion.load();
    activeSettings = equalizer.getSettings();
    convolution.loadImpulseResponse (designImpulseResponse (activeSettings, sampleRate), sampleRate,
                                     juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::no);
    convolution.prepare ({sampleRate, static_cast<juce::uint32> (maxBlock), 2});

    prepared = true;
    rebuildRequested.exchange (true);

    if (!isTimerRunning())
        startTimer (timerIntervalMs);
}

void LinearPhaseEqualizer::reset() noexcept
{
    convolution.reset();
    history.clear();
    historyPosition = 0;
}

void LinearPhaseEqualizer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (!prepared || context.isBypassed)
        return;

    loadPostedImpulseResponse();

    auto& output = context.getOutputBlock();
    const auto numChannels = juce::jmin (output.getNumChannels(), static_cast<size_t> (2));
    const auto numSamples = output.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    auto channels = output.getSubsetChannelBlock (0, numChannels);
    rememberInput (channels);

    // The convolution was sized for maxBlock; a longer host block goes through in pieces.
    for (size_t start = 0; start < numSamples; start += static_cast<size_t> (maxBlock))
    {
        auto piece = channels.getSubBlock (start, juce::jmin (static_cast<size_t> (maxBlock), numSamples - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

void LinearPhaseEqualizer::rememberInput (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int length = history.getNumSamples();
    const auto numSamples = static_cast<int> (block.getNumSamples());
    const int skip = juce::jmax (0, numSamples - length);
    int position = historyPosition;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // A mono block feeds the same samples to both halves of the filter.
        const auto* in = block.getChannelPointer (juce::jmin (ch, block.getNumChannels() - 1));
        auto* line = history.getWritePointer (static_cast<int> (ch));
        position = historyPosition;

        for (int i = skip; i < numSamples; ++i)
        {
            line[position] = in[i];
            if (++position == length)
                position = 0;
        }
    }

    historyPosition = position;
}

void LinearPhaseEqualizer::primeFromHistory() noexcept
{
    const int length = history.getNumSamples();

    for (int done = 0; done < length;)
    {
        const int n = juce::jmin (maxBlock, length - done);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                primeScratch.setSample (ch, i, history.getSample (ch, (historyPosition + done + i) % length));

        juce::dsp::AudioBlock<float> block (primeScratch.getArrayOfWritePointers(), 2, 0, static_cast<size_t> (n));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
        done += n;
    }
}

void LinearPhaseEqualizer::rebuildNowIfChanged()
{
    if (!prepared || characterEq == nullptr)
        return;

    const auto version = settingsVersion.load();
    const auto settings = characterEq->getSettings();

    if (!sameSettings (settings, activeSettings))
    {
        convolution.loadImpulseResponse (designImpulseResponse (settings, sampleRate), sampleRate,
                                         juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
        // Preparing runs the queued load here and now and swaps the new engine in without a
        // crossfade; its empty state is then filled with the input the old engine had seen.
        convolution.prepare ({sampleRate, static_cast<juce::uint32> (maxBlock), 2});
        primeFromHistory();
        activeSettings = settings;
    }

    // Whatever the timer designed before this moment is now out of date.
    if (isNewer (version, activeVersion))
        activeVersion = version;
}

void LinearPhaseEqualizer::requestRebuild() noexcept
{
    settingsVersion.fetch_add (1);
    rebuildRequested.exchange (true);
}

bool LinearPhaseEqualizer::rebuildIfRequested()
{
    if (!rebuildRequested.exchange (false))
        return false;

    rebuildFilter();
    return true;
}

void LinearPhaseEqualizer::timerCallback()
{
    rebuildIfRequested();
}

void LinearPhaseEqualizer::rebuildFilter()
{
    if (!prepared || characterEq == nullptr)
        return;

    // The count is read before the settings, so the design is at least as new as it says.
    const auto version = settingsVersion.load();
    const auto settings = characterEq->getSettings();

    // The audio thread is just taking the previous response: try again at the next tick.
    if (!postImpulseResponse (designImpulseResponse (settings, sampleRate), settings, version))
        requestRebuild();
}

//==============================================================================
bool LinearPhaseEqualizer::postImpulseResponse (juce::AudioBuffer<float>&& taps,
                                                const CharacterEqualizer::Settings& settings, std::uint32_t version)
{
    auto expected = static_cast<int> (slotEmpty);

    if (!slotState.compare_exchange_strong (expected, slotWriting, std::memory_order_acq_rel))
    {
        // A response the audio thread has not collected yet is simply replaced.
        expected = slotReady;

        if (!slotState.compare_exchange_strong (expected, slotWriting, std::memory_order_acq_rel))
            return false;
    }

    postedTaps = std::move (taps);
    postedSettings = settings;
    postedVersion = version;
    slotState.store (slotReady, std::memory_order_release);
    return true;
}

void LinearPhaseEqualizer::loadPostedImpulseResponse() noexcept
{
    auto expected = static_cast<int> (slotReady);

    if (!slotState.compare_exchange_strong (expected, slotTaking, std::memory_order_acquire, std::memory_order_relaxed))
        return;

    // A response older than the running one, or the same, is left for the message thread to
    // free with the next post.
    if (isNewer (activeVersion, postedVersion) || sameSettings (postedSettings, activeSettings))
    {
        slotState.store (slotEmpty, std::memory_order_release);
        return;
    }

    activeSettings = postedSettings;
    activeVersion = postedVersion;

    // Wait-free here: the buffer moves into the convolution's fixed-size command queue and
    // its background thread builds the new engine, which a later block crossfades to.
    convolution.loadImpulseResponse (std::move (postedTaps), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    slotState.store (slotEmpty, std::memory_order_release);
}

//==============================================================================
juce::AudioBuffer<float> LinearPhaseEqualizer::designImpulseResponse (const CharacterEqualizer::Settings& settings,
                                                                      double rate)
{
    juce::AudioBuffer<float> taps (1, numTaps);
    taps.clear();

    if (!(rate > 0.0))
    {
        taps.setSample (0, centreTap, 1.0f);
        return taps;
    }

    // A real, even spectrum of the wanted magnitude: its inverse is a zero-phase response.
    std::vector<juce::dsp::Complex<float>> spectrum (fftSize), response (fftSize);
    const auto half = fftSize / 2;

    for (int k = 0; k <= half; ++k)
    {
        const auto hz = juce::jlimit (1.0, rate * 0.5 - 1.0, k * rate / fftSize);
        const auto magnitude = static_cast<float> (CharacterEqualizer::getMagnitudeForFrequency (settings, hz));
        spectrum[(size_t)k] = {magnitude, 0.0f};

        if (k > 0 && k < half)
            spectrum[(size_t)(fftSize - k)] = {magnitude, 0.0f};
    }

    juce::dsp::FFT (fftOrder).perform (spectrum.data(), response.data(), true);

    // Centre the zero-phase response on the middle tap, averaging the two halves so
    // rounding cannot break the symmetry, and taper it with a four-term Blackman-Harris
    // window to keep the truncation ripple down.
    auto* out = taps.getWritePointer (0);
    const auto denominator = static_cast<double> (numTaps - 1);

    for (int d = 0; d <= centreTap; ++d)
    {
        const auto j = static_cast<double> (centreTap + d);
        const auto phase = juce::MathConstants<double>::twoPi * j / denominator;
        const auto window =
            0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2.0 * phase) - 0.01168 * std::cos (3.0 * phase);
        const auto value = 0.5 * (static_cast<double> (response[(size_t)d].real()) +
                                  static_cast<double> (response[(size_t)((fftSize - d) % fftSize)].real()));
        out[centreTap + d] = static_cast<float> (window * value);
        out[centreTap - d] = out[centreTap + d];
    }

    return taps;
}
