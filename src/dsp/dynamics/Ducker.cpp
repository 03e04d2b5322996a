#include "Ducker.h"
#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/VectorMath.h"

#include <cmath>

namespace
{
constexpr float floorDb = -100.0f;
// The sidechain levels come from dsp::gainToDb, whose floor this is.
static_assert (floorDb == -100.0f);
constexpr float meterFloorDb = -24.0f;
// Depth runs from nothing at -50 dB to full at -6 dB of sidechain level.
constexpr float depthStartDb = -50.0f;
constexpr float depthSpanDb = 44.0f;
} // namespace

Ducker::Ducker()
{
    prepare ({sampleRate, 0, 2});
}

void Ducker::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    attackCoefficient = dsp::smoothingCoefficient (0.01, sampleRate);
    releaseCoefficient = dsp::smoothingCoefficient (0.3, sampleRate);
    amount.prepare (sampleRate);
    levelDb = floorDb;
}

void Ducker::reset() noexcept
{
    levelDb = floorDb;
    amount.reset();
    duckingMeterDb.store (0.0f);
}

void Ducker::setAmount (float percent) noexcept
{
    amount.setTarget (std::isnan (percent) ? 0.0f : juce::jlimit (0.0f, 100.0f, percent) / 100.0f);
}

void Ducker::resetLevel() noexcept
{
    levelDb = floorDb;
}

void Ducker::process (const juce::dsp::ProcessContextReplacing<float>& context,
                      const juce::dsp::AudioBlock<const float>& sidechain) noexcept
{
    // Resting counts as running: a rising amount glides in from none.
    amount.markRunning();
    if (isIdle() || context.isBypassed)
    {
        duckingMeterDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    // A scratch target may be longer than the block; never read the sidechain past its end.
    auto& target = context.getOutputBlock();
    const auto sidechainChannels = sidechain.getNumChannels();
    int numSamples = (int)target.getNumSamples();
    if (sidechainChannels > 0)
        numSamples = juce::jmin (numSamples, (int)sidechain.getNumSamples());

    const float* side0 = sidechainChannels > 0 ? sidechain.getChannelPointer (0) : nullptr;
    const float* side1 = sidechainChannels > 1 ? sidechain.getChannelPointer (1) : side0;
    float* out0 = target.getNumChannels() > 0 ? target.getChannelPointer (0) : nullptr;
    float* out1 = target.getNumChannels() > 1 ? target.getChannelPointer (1) : nullptr;

    auto ramp = amount.ramp();
    const bool gliding = ramp.isSmoothing();
    // A glide to no ducking stops the follower where it ends, not where the block does, so it
    // stands still from the same sample whatever the host's blocks (the rest of the block is
    // not ducked).
    if (ramp.getTargetValue() <= 0.0f)
        numSamples = juce::jmin (numSamples, ramp.samplesLeft());
    float smallestGain = 1.0f;
    // The follower in a local: the block's writes cannot touch it.
    float level = levelDb;
    constexpr int runLength = 64;
    float levels[runLength];
    for (int i = 0; i < numSamples; ++i)
    {
        // The sidechain's levels a run at a time: 20·log10 of the peak within the floor (the
        // floor and gainToDb's are one) and a ceiling that keeps an infinite sample from
        // poisoning the follower.
        const int inRun = i % runLength;
        if (inRun == 0)
        {
            const int count = juce::jmin (runLength, numSamples - i);
            for (int k = 0; k < count; ++k)
                levels[k] = side0 != nullptr ? juce::jmax (std::abs (side0[i + k]), std::abs (side1[i + k])) : 0.0f;
            dsp::gainToDbRun (levels, levels, count);
        }
        const float inputDb = juce::jmin (levels[inRun], 100.0f);

        const float c = inputDb > level ? attackCoefficient : releaseCoefficient;
        level = (level - inputDb) * c + inputDb;

        const float depth = juce::jlimit (0.0f, 1.0f, (level - depthStartDb) / depthSpanDb);
        const float gain = 1.0f - depth * (gliding ? ramp.getNextValue() : ramp.getTargetValue());

        if (out0 != nullptr)
            out0[i] *= gain;
        if (out1 != nullptr)
            out1[i] *= gain;
        smallestGain = juce::jmin (smallestGain, gain);
    }
    levelDb = level;
    if (gliding)
        amount.advanceTo (ramp);

    duckingMeterDb.store (smallestGain > 0.0f ? juce::jmax (meterFloorDb, 20.0f * std::log10 (smallestGain))
                                              : meterFloorDb,
                          std::memory_order_relaxed);
}
