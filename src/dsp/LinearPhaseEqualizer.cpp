#include "dsp/LinearPhaseEqualizer.h"

#include <cmath>
#include <vector>

LinearPhaseEqualizer::LinearPhaseEqualizer() = default;

LinearPhaseEqualizer::~LinearPhaseEqualizer()
{
    stopTimer();
}

void LinearPhaseEqualizer::prepare (double newSampleRate, int maxBlockSize, CharacterEqualizer& equalizer)
{
    characterEq = &equalizer;
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    maxBlock = juce::jmax (1, maxBlockSize);

    // Nothing processes now, so a response designed for the previous rate is dropped
    // and the current one goes straight in; prepare makes it active at once.
    slotState.store (slotEmpty, std::memory_order_relaxed);
    postedTaps = {};
    convolution.loadImpulseResponse (designImpulseResponse (equalizer.getSettings(), sampleRate), sampleRate,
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
}

void LinearPhaseEqualizer::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!prepared)
        return;

    loadPostedImpulseResponse();

    const auto numChannels = static_cast<size_t> (juce::jmin (buffer.getNumChannels(), 2));
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 0)
        return;

    // The convolution was sized for maxBlock; a longer host block goes through in pieces.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const auto length = juce::jmin (maxBlock, numSamples - start);
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), numChannels, static_cast<size_t> (start),
                                            static_cast<size_t> (length));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void LinearPhaseEqualizer::requestRebuild() noexcept
{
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

    // The audio thread is just taking the previous response: try again at the next tick.
    if (!postImpulseResponse (designImpulseResponse (characterEq->getSettings(), sampleRate)))
        requestRebuild();
}

//==============================================================================
bool LinearPhaseEqualizer::postImpulseResponse (juce::AudioBuffer<float>&& taps)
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
    slotState.store (slotReady, std::memory_order_release);
    return true;
}

void LinearPhaseEqualizer::loadPostedImpulseResponse() noexcept
{
    auto expected = static_cast<int> (slotReady);

    if (!slotState.compare_exchange_strong (expected, slotTaking, std::memory_order_acquire, std::memory_order_relaxed))
        return;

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
