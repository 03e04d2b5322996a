/*
 * Shapes audio with a tanh curve whose positive and negative half-waves have separate drives, each
 * scaled by the intensity and divided by tanh of itself so that ±1 maps to ±1. setType and
 * setIntensity feed updateDrives, which sets the drives, their cached norms and the glide targets.
 * process blends the shaped signal with the dry one by the gliding mix: stereo blocks go in runs
 * of 64 samples with the tanh batched per run, and other layouts go sample by sample. The running
 * flag, set by process and cleared by reset, decides whether drive changes glide or jump.
 */
#include "dsp/texture/PowerDrive.h"

#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/blocks/Simd.h"
#include "dsp/blocks/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct DrivePair
{
    float positive, negative;
};

constexpr DrivePair voicings[] = {
    {2.0f, 1.7f},   // Amber Drive
    {1.5f, 1.425f}, // Analog Tape
    {4.0f, 2.8f},   // Grit Amp
    {2.8f, 2.24f},  // Warm Body
};

// Below this drive the curve is practically linear (gain 0.2 / tanh 0.2 = 1.0133) and the
// normalisation stays well away from 0 / 0.
constexpr float minimumDrive = 0.2f;
} // namespace

void PowerDrive::setType (int voicing) noexcept
{
    // An index outside 0 to 3, such as -1 or 4, takes the first voicing.
    const auto& pair = voicings[(voicing >= 0 && voicing < 4) ? voicing : 0];
    // An unchanged voicing returns here without recomputing the drives.
    if (juce::approximatelyEqual (pair.positive, positiveBase) &&
        juce::approximatelyEqual (pair.negative, negativeBase))
        return;
    positiveBase = pair.positive;
    negativeBase = pair.negative;
    updateDrives();
}

void PowerDrive::setIntensity (float percent) noexcept
{
    // NaN is ignored: std::clamp passes NaN through, and it would spread into both drives.
    if (std::isnan (percent))
        return;
    // Percent maps to a drive multiplier: 50 gives 1.0, 100 gives 2.0 and 0 gives 0. For example,
    // 75 turns Amber Drive's 2.0 and 1.7 into 3.0 and 2.55.
    const float scale = std::clamp (percent, 0.0f, 100.0f) / 50.0f;
    if (juce::approximatelyEqual (scale, intensityScale))
        return;
    intensityScale = scale;
    updateDrives();
}

void PowerDrive::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    // The mix is kept as a 0 to 1 wet share, so 40 becomes 0.4.
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void PowerDrive::updateDrives() noexcept
{
    // The floor keeps each drive at 0.2 or more, so at 0 percent both halves use 0.2 and the norm
    // tanh(0.2) ≈ 0.197 stays far from zero.
    positiveDrive = std::max (positiveBase * intensityScale, minimumDrive);
    negativeDrive = std::max (negativeBase * intensityScale, minimumDrive);
    positiveNorm = std::tanh (positiveDrive);
    negativeNorm = std::tanh (negativeDrive);
    // Before the first processed block, or after reset, the glides jump straight to the new
    // drives, since nothing has sounded yet that could click.
    if (running)
    {
        positiveGlide.setTargetValue (positiveDrive);
        negativeGlide.setTargetValue (negativeDrive);
    }
    else
    {
        positiveGlide.setCurrentAndTargetValue (positiveDrive);
        negativeGlide.setCurrentAndTargetValue (negativeDrive);
    }
}

float PowerDrive::shape (float x) const noexcept
{
    // Dividing by tanh(drive) makes x = 1 give exactly 1 and x = -1 give -1 at any drive; zero
    // takes the positive branch and gives 0.
    return x >= 0.0f ? std::tanh (positiveDrive * x) / positiveNorm : std::tanh (negativeDrive * x) / negativeNorm;
}

void PowerDrive::shapeRun (const float* x, float* shaped, size_t numSamples) const noexcept
{
    // shape() over a run of at most 64 samples.
    float driven[64];
    // The caller keeps numSamples at 64 or less, the size of driven; process passes runs of at
    // most 64.
    for (size_t i = 0; i < numSamples; ++i)
        driven[i] = x[i] >= 0.0f ? positiveDrive * x[i] : negativeDrive * x[i];
    dsp::tanhRun (driven, driven, (int)numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        shaped[i] = x[i] >= 0.0f ? driven[i] / positiveNorm : driven[i] / negativeNorm;
}

void PowerDrive::shapeRunGliding (const float* x, float* shaped, size_t numSamples, const float* positive,
                                  const float* negative, const float* positiveNorms,
                                  const float* negativeNorms) noexcept
{
    // Works like shapeRun, but each sample uses its own drive pair and precomputed norms, so one
    // glide step applies per sample.
    float driven[64];
    for (size_t i = 0; i < numSamples; ++i)
        driven[i] = x[i] >= 0.0f ? positive[i] * x[i] : negative[i] * x[i];
    dsp::tanhRun (driven, driven, (int)numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        shaped[i] = x[i] >= 0.0f ? driven[i] / positiveNorms[i] : driven[i] / negativeNorms[i];
}

MIVORA_TARGET_CLONES_AVX2 void PowerDrive::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed)
        return;

    // Running dry counts: a later mix or drive glides in rather than jumping.
    mix.markRunning();
    running = true;
    // A dry target with no glide left leaves the block untouched. The drive glides snap to their
    // targets so that no stale glide starts when the mix returns.
    if (mix.getTarget() <= 0.0f && !mix.isGliding())
    {
        positiveGlide.setCurrentAndTargetValue (positiveDrive);
        negativeGlide.setCurrentAndTargetValue (negativeDrive);
        return;
    }

    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    // ramp steps the mix through this block, and advanceTo hands its progress back to mix
    // afterwards.
    auto ramp = mix.ramp();
    if (block.getNumChannels() == 2)
    {
        // Both sides a run at a time, their tanh taken for the run at once; a mono voice on two
        // channels is shaped once.
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        constexpr size_t runLength = 64;
        float mixes[runLength], shapedLeft[runLength], shapedRight[runLength];
        for (size_t start = 0; start < numSamples; start += runLength)
        {
            const size_t count = std::min (runLength, numSamples - start);
            float* l = left + start;
            float* r = right + start;
            // While either drive glides, both channels read the same per-sample drives, and their
            // norms are taken with one batched tanh per run.
            if (positiveGlide.isSmoothing() || negativeGlide.isSmoothing())
            {
                float positive[runLength], negative[runLength], positiveNorms[runLength], negativeNorms[runLength];
                for (size_t i = 0; i < count; ++i)
                {
                    positive[i] = positiveGlide.getNextValue();
                    negative[i] = negativeGlide.getNextValue();
                }
                dsp::tanhRun (positive, positiveNorms, (int)count);
                dsp::tanhRun (negative, negativeNorms, (int)count);
                shapeRunGliding (l, shapedLeft, count, positive, negative, positiveNorms, negativeNorms);
                shapeRunGliding (r, shapedRight, count, positive, negative, positiveNorms, negativeNorms);
            }
            else
            {
                shapeRun (l, shapedLeft, count);
                // Bitwise-equal channels, as from a mono source on two outputs, reuse the left
                // result instead of a second shapeRun.
                if (std::memcmp (l, r, count * sizeof (float)) == 0)
                    std::copy (shapedLeft, shapedLeft + count, shapedRight);
                else
                    shapeRun (r, shapedRight, count);
            }
            // The mix values are drawn once per sample into mixes, so left and right blend with
            // the same value and the ramp advances only count steps.
            for (size_t i = 0; i < count; ++i)
                mixes[i] = ramp.isSmoothing() ? ramp.getNextValue() : ramp.getTargetValue();
            for (size_t i = 0; i < count; ++i)
            {
                const float m = mixes[i];
                l[i] = (1.0f - m) * l[i] + m * shapedLeft[i];
                r[i] = (1.0f - m) * r[i] + m * shapedRight[i];
            }
        }
        mix.advanceTo (ramp);
        return;
    }

    // Other layouts take the drives at once.
    positiveGlide.setCurrentAndTargetValue (positiveDrive);
    negativeGlide.setCurrentAndTargetValue (negativeDrive);
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        // Each channel restarts from mix's ramp so that all channels get the same mix curve; the
        // last channel's ramp is the one handed back.
        ramp = mix.ramp();
        for (size_t i = 0; i < numSamples; ++i)
        {
            const float m = ramp.getNextValue();
            data[i] = (1.0f - m) * data[i] + m * shape (data[i]);
        }
    }
    mix.advanceTo (ramp);
}
