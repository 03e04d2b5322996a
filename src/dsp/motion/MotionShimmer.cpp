#include "dsp/motion/MotionShimmer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
constexpr float centreDelayMs = 12.0f;
constexpr float maxDepthMs = 10.0f;
} // namespace

void MotionShimmer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    // 24 ms holds the longest delay of 12 + 10 ms with room for the interpolation's second tap.
    lines.setMaximumDelayInSamples (static_cast<int> (0.024 * sampleRate) + 3);
    lines.prepare ({sampleRate, juce::jmax (1u, processSpec.maximumBlockSize), 2});
    lfoIncrement = static_cast<float> (twoPi * 0.6 / sampleRate);
    latencySamples = static_cast<int> (std::lround (0.001 * centreDelayMs * sampleRate));
    // The interpolation's second tap reads one sample beyond the deepest delay.
    warmUpSamples = static_cast<int> (std::ceil (0.001 * (centreDelayMs + maxDepthMs) * sampleRate)) + 2;
    mix.prepare (sampleRate);
    prepared = true;
    reset();
}

void MotionShimmer::reset() noexcept
{
    lines.reset();
    phaseLeft = 0.0f;
    phaseRight = halfPi;
    mix.reset();
}

void MotionShimmer::setDepth (float percent) noexcept
{
    // A NaN depth would turn the read positions into undefined indices.
    if (std::isnan (percent))
        return;
    depthMs = std::clamp (percent, 0.0f, 100.0f) / 50.0f * 5.0f;
}

void MotionShimmer::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void MotionShimmer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() < 1 || block.getNumSamples() == 0 || !prepared)
        return;

    const bool stereo = block.getNumChannels() >= 2;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (stereo ? 1 : 0);

    // Running dry counts: a later mix glides in rather than jumping, and the lines keep taking
    // the voice meanwhile, so what a rising mix brings in is the voice 12 ms ago, not what the
    // lines held when they were last used.
    mix.markRunning();
    const auto centre = static_cast<float> (latencySamples);
    if (mix.getTarget() <= 0.0f && !mix.isGliding())
    {
        // The read positions move with the write positions, as in the running loop.
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const float dryLeft = lines.popSample (0, centre);
            const float dryRight = lines.popSample (1, centre);
            lines.pushSample (0, left[i]);
            lines.pushSample (1, right[i]);
            left[i] = dryLeft;
            if (stereo)
                right[i] = dryRight;
        }
        return;
    }
    const float depth = std::min (depthMs, maxDepthMs);
    const float msToSamples = 0.001f * static_cast<float> (sampleRate);
    auto ramp = mix.ramp();

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        phaseLeft += lfoIncrement;
        if (phaseLeft > twoPi)
            phaseLeft -= twoPi;
        phaseRight += lfoIncrement;
        if (phaseRight > twoPi)
            phaseRight -= twoPi;

        // Read before the write: a delay of d gives the sample d before this one.
        const float dryLeft = lines.popSample (0, centre, false);
        const float dryRight = lines.popSample (1, centre, false);
        const float tapLeft = lines.popSample (0, (centreDelayMs + depth * std::sin (phaseLeft)) * msToSamples);
        const float tapRight = lines.popSample (1, (centreDelayMs + depth * std::sin (phaseRight)) * msToSamples);

        lines.pushSample (0, left[i]);
        lines.pushSample (1, right[i]);

        const float m = ramp.getNextValue();
        left[i] = (1.0f - m) * dryLeft + m * tapLeft;
        if (stereo)
            right[i] = (1.0f - m) * dryRight + m * tapRight;
    }

    mix.advanceTo (ramp);
}
