#include "dsp/dynamics/DeEsser.h"

#include "dsp/blocks/DspUtils.h"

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
    detectorState.reset();
    for (auto& f : cutStates)
        f.reset();
    for (auto& f : listenStates)
        f.reset();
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
    const int numSamples = static_cast<int> (block.getNumSamples());

    if (listen)
    {
        // Listening shows the watched band; the detector and the cut stand still meanwhile.
        filterChannels (block, listenCoefficients, listenStates, 0, numSamples);
        for (auto& f : listenStates)
            f.snapToZero();
        return;
    }

    // Each stretch runs up to the next redraw of the cut filter, wherever the block ends.
    for (int start = 0; start < numSamples;)
    {
        const int length = std::min (samplesToUpdate, numSamples - start);
        detect (block, start, length);

        filterChannels (block, cutCoefficients, cutStates, start, length);

        start += length;
        samplesToUpdate -= length;
        if (samplesToUpdate == 0)
        {
            samplesToUpdate = updateInterval;
            const float levelDb = dsp::gainToDb (envelope);
            const float thresholdDb = -12.0f - 0.18f * amount;
            const float over = (levelDb - thresholdDb) * 0.6f;
            const float most = 0.14f * amount;
            targetDb = levelDb > thresholdDb ? std::min (over, most) : 0.0f;
            updateCutFilter (reductionDb);
        }
    }

    detectorState.snapToZero();
    for (auto& f : cutStates)
        f.snapToZero();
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
