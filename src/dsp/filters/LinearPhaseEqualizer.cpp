#include "dsp/filters/LinearPhaseEqualizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

LinearPhaseEqualizer::LinearPhaseEqualizer() = default;

LinearPhaseEqualizer::~LinearPhaseEqualizer()
{
    stopTimer();
    // Stopped from another thread, a design already under way finishes first.
    const std::lock_guard<std::mutex> lock (designLock);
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
    const std::lock_guard<std::mutex> lock (designLock);
    characterEq = &equalizer;
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    maxBlock = juce::jmax (1, static_cast<int> (processSpec.maximumBlockSize));

    partitionBlock = juce::nextPowerOfTwo (maxBlock);
    transformSize = partitionBlock > 128 ? 2 * partitionBlock : 4 * partitionBlock;
    numPartitions = numTaps / (transformSize - partitionBlock) + 1;
    numInputSegments = partitionBlock > 128 ? numPartitions : 3 * numPartitions;
    numBins = transformSize / 2 + 1;

    if (audioFft == nullptr || audioFft->getSize() != transformSize)
    {
        audioFft = std::make_unique<RealFft> (transformSize);
        designFft = std::make_unique<RealFft> (transformSize);
    }

    const auto partitionBins = static_cast<size_t> (numPartitions * numBins);
    for (auto& slot : slots)
    {
        slot.partitions.assign (partitionBins, {});
        slot.state.store (slotFree, std::memory_order_relaxed);
    }

    for (auto& engine : engines)
        for (auto& channel : engine.channels)
        {
            channel.input.assign (static_cast<size_t> (transformSize), 0.0f);
            channel.overlap.assign (static_cast<size_t> (transformSize), 0.0f);
            channel.segments.assign (static_cast<size_t> (numInputSegments * numBins), {});
            channel.older.assign (static_cast<size_t> (numBins), {});
            channel.inputPosition = 0;
            channel.currentSegment = 0;
        }

    fadeGains.setSize (1, maxBlock);
    fadeScratch.setSize (2, maxBlock);
    fade.reset (sampleRate, crossfadeSeconds);
    fade.setCurrentAndTargetValue (1.0f);

    history.setSize (2, numTaps - 1);
    history.clear();
    historyPosition = 0;
    primeScratch.setSize (2, maxBlock);

    // Nothing processes now, so a response designed for the previous rate is dropped
    // and the current one goes straight in; prepare makes it active at once.
    activeVersion = settingsVersion.load();
    activeSettings = equalizer.getSettings();
    currentSlot = 0;
    fadingSlot = -1;
    currentEngine = 0;
    auto& first = slots[0];
    transformTaps (designImpulseResponse (activeSettings, sampleRate), first, *designFft);
    first.settings = activeSettings;
    first.version = activeVersion;
    first.state.store (slotInUse, std::memory_order_release);

    prepared = true;
    rebuildRequested.exchange (true);

    if (!isTimerRunning())
        startTimer (timerIntervalMs);
}

void LinearPhaseEqualizer::reset() noexcept
{
    releaseFadingFilter();
    fade.setCurrentAndTargetValue (1.0f);
    resetEngine (engines[static_cast<size_t> (currentEngine)]);
    history.clear();
    historyPosition = 0;
}

void LinearPhaseEqualizer::resetEngine (Engine& engine) noexcept
{
    for (auto& channel : engine.channels)
    {
        std::fill (channel.input.begin(), channel.input.end(), 0.0f);
        std::fill (channel.overlap.begin(), channel.overlap.end(), 0.0f);
        std::fill (channel.segments.begin(), channel.segments.end(), std::complex<float>{});
        std::fill (channel.older.begin(), channel.older.end(), std::complex<float>{});
        channel.inputPosition = 0;
        channel.currentSegment = 0;
    }
}

void LinearPhaseEqualizer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (!prepared || context.isBypassed)
        return;

    takePostedFilter();

    auto& output = context.getOutputBlock();
    const auto numChannels = juce::jmin (output.getNumChannels(), static_cast<size_t> (2));
    const auto numSamples = output.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    auto channels = output.getSubsetChannelBlock (0, numChannels);
    rememberInput (channels);

    // The fade's scratch was sized for maxBlock; a longer host block goes through in pieces.
    for (size_t start = 0; start < numSamples; start += static_cast<size_t> (maxBlock))
        runFilters (channels.getSubBlock (start, juce::jmin (static_cast<size_t> (maxBlock), numSamples - start)));
}

void LinearPhaseEqualizer::runFilters (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = static_cast<int> (block.getNumChannels());
    const auto n = static_cast<int> (block.getNumSamples());
    auto& current = engines[static_cast<size_t> (currentEngine)];
    const auto& filter = slots[static_cast<size_t> (currentSlot)];

    if (fadingSlot < 0 || !fade.isSmoothing())
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer (static_cast<size_t> (ch));
            convolve (current.channels[static_cast<size_t> (ch)], filter, data, data, n);
        }
        return;
    }

    // The old filter fades out linearly over crossfadeSeconds while the new one, started
    // from silence, fades in: the framework's convolution changes its response the same way.
    auto& fading = engines[static_cast<size_t> (1 - currentEngine)];
    const auto& oldFilter = slots[static_cast<size_t> (fadingSlot)];
    auto* gains = fadeGains.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        gains[i] = fade.getNextValue();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* old = fadeScratch.getWritePointer (ch);
        convolve (fading.channels[static_cast<size_t> (ch)], oldFilter,
                  block.getChannelPointer (static_cast<size_t> (ch)), old, n);
        juce::FloatVectorOperations::multiply (old, gains, n);
    }

    juce::FloatVectorOperations::multiply (gains, -1.0f, n);
    juce::FloatVectorOperations::add (gains, 1.0f, n);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = block.getChannelPointer (static_cast<size_t> (ch));
        convolve (current.channels[static_cast<size_t> (ch)], filter, data, data, n);
        juce::FloatVectorOperations::multiply (data, gains, n);
        juce::FloatVectorOperations::add (data, fadeScratch.getReadPointer (ch), n);
    }

    if (!fade.isSmoothing())
        releaseFadingFilter();
}

namespace
{
// sum += a * b over n complex bins, written out so no library call checks for infinities.
void multiplyAdd (std::complex<float>* sum, const std::complex<float>* a, const std::complex<float>* b, int n) noexcept
{
    auto* s = reinterpret_cast<float*> (sum);
    const auto* x = reinterpret_cast<const float*> (a);
    const auto* y = reinterpret_cast<const float*> (b);

    for (int k = 0; k < 2 * n; k += 2)
    {
        s[k] += x[k] * y[k] - x[k + 1] * y[k + 1];
        s[k + 1] += x[k] * y[k + 1] + x[k + 1] * y[k];
    }
}
} // namespace

// Uniformly partitioned overlap-add with no added delay: each call transforms the block being
// filled as it stands, so every output sample already holds its input's contribution.
void LinearPhaseEqualizer::convolve (ChannelState& state, const FilterSlot& filter, const float* in, float* out,
                                     int numSamples) noexcept
{
    auto& fft = *audioFft;
    const int blockLength = partitionBlock;
    const int tailLength = transformSize - blockLength;
    const int indexStep = numInputSegments / numPartitions;
    const auto bins = static_cast<size_t> (numBins);
    auto* input = state.input.data();
    auto* overlap = state.overlap.data();
    auto* time = fft.timeA();
    auto* spectrum = fft.spectrumA();
    const auto* partitions = filter.partitions.data();

    for (int done = 0; done < numSamples;)
    {
        const bool blockStarts = state.inputPosition == 0;
        const int count = juce::jmin (numSamples - done, blockLength - state.inputPosition);
        std::copy (in + done, in + done + count, input + state.inputPosition);

        std::copy (input, input + transformSize, time);
        fft.forwardA();
        auto* segment = state.segments.data() + static_cast<size_t> (state.currentSegment) * bins;
        std::copy (spectrum, spectrum + bins, segment);

        if (blockStarts)
        {
            std::fill (state.older.begin(), state.older.end(), std::complex<float>{});
            int index = state.currentSegment;

            for (int p = 1; p < numPartitions; ++p)
            {
                index += indexStep;
                if (index >= numInputSegments)
                    index -= numInputSegments;
                multiplyAdd (state.older.data(), state.segments.data() + static_cast<size_t> (index) * bins,
                             partitions + static_cast<size_t> (p) * bins, numBins);
            }
        }

        std::copy (state.older.begin(), state.older.end(), spectrum);
        multiplyAdd (spectrum, segment, partitions, numBins);
        fft.inverseA();

        const int position = state.inputPosition;
        for (int i = 0; i < count; ++i)
            out[done + i] = time[position + i] + overlap[position + i];

        state.inputPosition += count;

        if (state.inputPosition == blockLength)
        {
            std::fill (input, input + transformSize, 0.0f);
            state.inputPosition = 0;

            // The tail of this block's result, with the part of the previous tail that reaches past it.
            for (int i = blockLength; i < tailLength; ++i)
                time[i] += overlap[i];
            std::copy (time + blockLength, time + transformSize, overlap);

            state.currentSegment = state.currentSegment > 0 ? state.currentSegment - 1 : numInputSegments - 1;
        }

        done += count;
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
    auto& engine = engines[static_cast<size_t> (currentEngine)];
    const auto& filter = slots[static_cast<size_t> (currentSlot)];

    for (int done = 0; done < length;)
    {
        const int n = juce::jmin (maxBlock, length - done);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* scratch = primeScratch.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                scratch[i] = history.getSample (ch, (historyPosition + done + i) % length);
            convolve (engine.channels[static_cast<size_t> (ch)], filter, scratch, scratch, n);
        }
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
        // The running slot is the audio thread's own: the new spectra go straight into it, the
        // engine starts afresh without a crossfade and is filled with the input the old one had seen.
        auto& slot = slots[static_cast<size_t> (currentSlot)];
        transformTaps (designImpulseResponse (settings, sampleRate), slot, *audioFft);
        slot.settings = settings;
        releaseFadingFilter();
        fade.setCurrentAndTargetValue (1.0f);
        resetEngine (engines[static_cast<size_t> (currentEngine)]);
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
    const std::lock_guard<std::mutex> lock (designLock);
    if (!prepared || characterEq == nullptr)
        return;

    // The count is read before the settings, so the design is at least as new as it says.
    const auto version = settingsVersion.load();
    const auto settings = characterEq->getSettings();

    // The audio thread is just taking the previous response: try again at the next tick.
    if (!postFilter (designImpulseResponse (settings, sampleRate), settings, version))
        requestRebuild();
}

//==============================================================================
void LinearPhaseEqualizer::transformTaps (const juce::AudioBuffer<float>& taps, FilterSlot& slot,
                                          RealFft& fft) const noexcept
{
    const int segmentLength = transformSize - partitionBlock;
    const int length = taps.getNumSamples();
    const auto* samples = taps.getReadPointer (0);
    const auto bins = static_cast<size_t> (numBins);
    // Our transforms are unnormalised: the scale of the inverse goes into the filter once.
    const auto scale = 1.0f / static_cast<float> (transformSize);
    auto* time = fft.timeA();
    const auto* spectrum = fft.spectrumA();

    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (time, time + transformSize, 0.0f);
        const int offset = p * segmentLength;
        const int count = juce::jlimit (0, segmentLength, length - offset);
        std::copy (samples + offset, samples + offset + count, time);
        fft.forwardA();

        auto* out = slot.partitions.data() + static_cast<size_t> (p) * bins;
        for (size_t k = 0; k < bins; ++k)
            out[k] = spectrum[k] * scale;
    }
}

bool LinearPhaseEqualizer::postFilter (const juce::AudioBuffer<float>& taps,
                                       const CharacterEqualizer::Settings& settings, std::uint32_t version)
{
    // A response the audio thread has not collected yet is simply replaced; otherwise the
    // slot the audio thread holds neither as its filter nor as the one it fades from.
    FilterSlot* chosen = nullptr;

    for (const int wanted : {static_cast<int> (slotReady), static_cast<int> (slotFree)})
    {
        for (auto& slot : slots)
        {
            auto expected = wanted;
            if (slot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire))
            {
                chosen = &slot;
                break;
            }
        }
        if (chosen != nullptr)
            break;
    }

    if (chosen == nullptr)
        return false;

    transformTaps (taps, *chosen, *designFft);
    chosen->settings = settings;
    chosen->version = version;
    chosen->state.store (slotReady, std::memory_order_release);
    return true;
}

void LinearPhaseEqualizer::takePostedFilter() noexcept
{
    // One change at a time: a response that comes while the last one still fades in waits.
    if (fadingSlot >= 0)
        return;

    for (int i = 0; i < static_cast<int> (slots.size()); ++i)
    {
        auto& slot = slots[static_cast<size_t> (i)];
        auto expected = static_cast<int> (slotReady);

        if (!slot.state.compare_exchange_strong (expected, slotInUse, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
            continue;

        // A response older than the running one, or the same, goes back to the message thread.
        if (isNewer (activeVersion, slot.version) || sameSettings (slot.settings, activeSettings))
        {
            slot.state.store (slotFree, std::memory_order_release);
            continue;
        }

        activeSettings = slot.settings;
        activeVersion = slot.version;
        fadingSlot = currentSlot;
        currentSlot = i;
        currentEngine = 1 - currentEngine;
        resetEngine (engines[static_cast<size_t> (currentEngine)]);
        fade.setCurrentAndTargetValue (1.0f);
        fade.setTargetValue (0.0f);

        if (!fade.isSmoothing())
            releaseFadingFilter();
        return;
    }
}

void LinearPhaseEqualizer::releaseFadingFilter() noexcept
{
    if (fadingSlot < 0)
        return;

    slots[static_cast<size_t> (fadingSlot)].state.store (slotFree, std::memory_order_release);
    fadingSlot = -1;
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
