#include "dsp/dynamics/DeEsser.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/Simd.h"

#include <algorithm>
#include <cmath>

DeEsser::DeEsser()
{
    reset();
}

void DeEsser::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    cutCoefficient = dsp::smoothingCoefficient (cutTimeConstantSeconds, sampleRate);
    releaseCoefficient = dsp::smoothingCoefficient (detectorReleaseSeconds, sampleRate);
    updateInterval = std::max (static_cast<int> (std::lround (cutUpdateSeconds * sampleRate)), 1);
    listenFadeLength = std::max (static_cast<int> (std::lround (0.01 * sampleRate)), 1);
    updateDetectorFilter();
    updateCutFilter (0.0f);
    updateListenFilters();
    reset();
}

void DeEsser::reset() noexcept
{
    reductionDb = 0.0f;
    targetDb = 0.0f;
    envelope = 0.0f;
    samplesToUpdate = updateInterval;
    samplesToSnap = updateInterval;
    detectorState.reset();
    for (auto& f : cutStates)
        f.reset();
    for (auto& f : listenStates)
        f.reset();
    listenPosition = listen ? listenFadeLength : 0;
    ran = false;
}

void DeEsser::setListen (bool on) noexcept
{
    if (on && listenPosition == 0)
        // The band filter starts clean, not from what it held when last heard.
        for (auto& f : listenStates)
            f.reset();
    listen = on;
    if (!ran)
        listenPosition = on ? listenFadeLength : 0;
}

void DeEsser::setAmount (float value) noexcept
{
    amount = std::clamp (value, 0.0f, 100.0f);
}

void DeEsser::setFrequency (float hz) noexcept
{
    const float clamped = std::clamp (hz, 2000.0f, 12000.0f);
    if (juce::approximatelyEqual (clamped, frequency))
        return;

    frequency = clamped;
    updateDetectorFilter();
    updateListenFilters();
}

float DeEsser::filterFrequency() const noexcept
{
    // Prepared at a low rate, the band is kept below Nyquist so the biquads stay stable.
    return dsp::safeFilterFrequency (frequency, sampleRate);
}

void DeEsser::updateDetectorFilter() noexcept
{
    detectorCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, filterFrequency(), 2.0f);
}

void DeEsser::updateListenFilters() noexcept
{
    listenCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, filterFrequency(), 4.0f);
}

void DeEsser::updateCutFilter (float reduction) noexcept
{
    // The cut is at most 14 dB, but the peak filter needs a gain above zero whatever happens.
    const float gain = std::max (dsp::dbToGain (-reduction), 1.0e-5f);
    cutCoefficients =
        juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, filterFrequency(), 2.0f, gain);
}

void DeEsser::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    ran = true;

    // A listen fade ends where it ends, not at the block's end: the rest of the block runs as
    // the settled state does, so the filters left behind stand where the fade left them.
    if (const int fadeLeft = std::abs ((listen ? listenFadeLength : 0) - listenPosition); fadeLeft > 0)
    {
        const auto fadeSamples = std::min (static_cast<size_t> (fadeLeft), block.getNumSamples());
        auto head = block.getSubBlock (0, fadeSamples);
        processListenFade (head);
        if (fadeSamples == block.getNumSamples())
            return;
        block = block.getSubBlock (fadeSamples);
    }
    const int numSamples = static_cast<int> (block.getNumSamples());

    if (listen)
    {
        // Listening shows the watched band; the detector and the cut stand still meanwhile.
        for (int start = 0; start < numSamples;)
        {
            const int length = std::min (samplesToSnap, numSamples - start);
            filterChannels (block, listenCoefficients, listenStates, start, length);
            start += length;
            countTowardsSnap (length);
        }
        return;
    }

    processCut (block, 0, numSamples);
}

void DeEsser::processCut (juce::dsp::AudioBlock<float>& block, int from, int to) noexcept
{
    // Each stretch runs up to the next redraw of the cut filter, wherever the block ends.
    for (int start = from; start < to;)
    {
        const int length = std::min (samplesToUpdate, to - start);
        if (block.getNumChannels() == 2)
        {
            detectAndCut (block, start, length);
        }
        else
        {
            detect (block, start, length);
            filterChannels (block, cutCoefficients, cutStates, start, length);
        }

        start += length;
        samplesToUpdate -= length;
        if (samplesToUpdate == 0)
        {
            samplesToUpdate = updateInterval;
            // Snapped at the redraws rather than at the host's block ends, so the output does not
            // depend on where the blocks are cut.
            detectorState.snapToZero();
            for (auto& f : cutStates)
                f.snapToZero();
            const float levelDb = dsp::gainToDb (envelope);
            const float thresholdDb = -12.0f - 0.18f * amount;
            const float over = (levelDb - thresholdDb) * 0.6f;
            const float most = 0.14f * amount;
            targetDb = levelDb > thresholdDb ? std::min (over, most) : 0.0f;
            updateCutFilter (reductionDb);
        }
    }
}

void DeEsser::processListenFade (juce::dsp::AudioBlock<float>& block) noexcept
{
    const int numSamples = static_cast<int> (block.getNumSamples());
    const int channels = std::min (static_cast<int> (block.getNumChannels()), 2);
    const int target = listen ? listenFadeLength : 0;
    constexpr int runLength = 64;
    float band[2][runLength];
    float* bandChannels[2] = {band[0], band[1]};

    // The watched band of a copy beside the voice as the cut leaves it, in runs; on the way into
    // listening the detector and the cut already stand still.
    for (int start = 0; start < numSamples;)
    {
        const int count = std::min ({runLength, numSamples - start, samplesToSnap});
        for (int ch = 0; ch < channels; ++ch)
            std::copy_n (block.getChannelPointer (static_cast<size_t> (ch)) + start, count, band[ch]);
        juce::dsp::AudioBlock<float> bandBlock (bandChannels, static_cast<size_t> (channels),
                                                static_cast<size_t> (count));
        filterChannels (bandBlock, listenCoefficients, listenStates, 0, count);

        if (listen)
            filterChannels (block, cutCoefficients, cutStates, start, count);
        else
            processCut (block, start, start + count);

        // Raised-cosine shares that always add up to one, as the chain's switches use.
        for (int i = 0; i < count; ++i)
        {
            listenPosition += listenPosition < target ? 1 : (listenPosition > target ? -1 : 0);
            const float share = dsp::raisedCosineShare (listenPosition, listenFadeLength);
            for (int ch = 0; ch < channels; ++ch)
            {
                auto& y = block.getChannelPointer (static_cast<size_t> (ch))[start + i];
                y = dsp::crossfadeExact (y, band[ch][i], share);
            }
        }
        start += count;
        countTowardsSnap (count);
    }
}

void DeEsser::countTowardsSnap (int numSamples) noexcept
{
    samplesToSnap -= numSamples;
    if (samplesToSnap > 0)
        return;
    samplesToSnap = updateInterval;
    for (auto& f : listenStates)
        f.snapToZero();
    // Not listening, the cut snaps its own filters at its redraws.
    if (listen)
    {
        detectorState.snapToZero();
        for (auto& f : cutStates)
            f.snapToZero();
    }
}

void DeEsser::filterChannels (juce::dsp::AudioBlock<float>& block, const Coefficients& coefficients,
                              ::dsp::BiquadRun (&states)[2], int start, int length) noexcept
{
    const int numChannels = static_cast<int> (block.getNumChannels());
    if (length <= 0 || numChannels == 0)
        return;

    const ::dsp::BiquadCoefficients c (coefficients);
    auto* left = block.getChannelPointer (0) + start;

    if (numChannels == 1)
        states[0].process (c, left, length);
    else
        ::dsp::processStereo (c, states[0], states[1], left, block.getChannelPointer (1) + start, length);
}

MIVORA_TARGET_CLONES_AVX2 void DeEsser::detectAndCut (juce::dsp::AudioBlock<float>& block, int start,
                                                      int length) noexcept
{
    // detect() and then filterChannels() over a stereo stretch, in one loop: the detector hears
    // each pair before the cut takes it, as when the detector runs over the stretch first, and
    // the cut's coefficients stand until the stretch ends either way.
    const float follow = 1.0f - cutCoefficient;
    const ::dsp::BiquadCoefficients c (detectorCoefficients);
    const ::dsp::StereoBiquadCoefficients cut { ::dsp::BiquadCoefficients (cutCoefficients) };
    auto state = detectorState;
    ::dsp::StereoBiquadRun cutState (cutStates[0], cutStates[1]);
    float env = envelope, reduction = reductionDb;
    const float target = targetDb, release = releaseCoefficient;

    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);
    for (int i = start; i < start + length; ++i)
    {
        const float band = std::abs (state.processSample (c, ((0.0f + left[i]) + right[i]) * 0.5f));
        env = std::max (band, env * release);
        reduction += (target - reduction) * follow;
        cutState.processSample (cut, ::dsp::StereoSample::load (left + i, right + i)).store (left + i, right + i);
    }

    detectorState = state;
    cutState.storeTo (cutStates[0], cutStates[1]);
    envelope = env;
    reductionDb = reduction;
}

void DeEsser::detect (juce::dsp::AudioBlock<float>& block, int start, int length) noexcept
{
    const int numChannels = static_cast<int> (block.getNumChannels());
    if (numChannels == 0)
        return;

    const float scale = 1.0f / static_cast<float> (numChannels);
    const float follow = 1.0f - cutCoefficient;
    const ::dsp::BiquadCoefficients c (detectorCoefficients);
    auto state = detectorState;
    float env = envelope, reduction = reductionDb;
    const float target = targetDb, release = releaseCoefficient;

    // The band of the mono mix. The stereo sum starts from 0 as the general loop does, so both
    // give the same mono sample to the bit, even the sign of a zero.
    auto follower = [&] (float mono) noexcept
    {
        const float band = std::abs (state.processSample (c, mono * scale));
        env = std::max (band, env * release);
        reduction += (target - reduction) * follow;
    };

    if (numChannels == 2)
    {
        const float* left = block.getChannelPointer (0);
        const float* right = block.getChannelPointer (1);
        for (int i = start; i < start + length; ++i)
            follower ((0.0f + left[i]) + right[i]);
    }
    else
    {
        for (int i = start; i < start + length; ++i)
        {
            float mono = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                mono += block.getSample (ch, i);
            follower (mono);
        }
    }

    detectorState = state;
    envelope = env;
    reductionDb = reduction;
}
