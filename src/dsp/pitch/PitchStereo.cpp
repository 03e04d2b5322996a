/*
 * Widens a stereo image by blending a slowly swept delayed copy into the right channel while the
 * left stays dry. prepare sizes the delay line, sets the 0.3 Hz sweep rate and must run before
 * process does anything. The setters change the mix target and the depth between blocks. process
 * reads the delay, pushes the dry right sample and blends the two.
 */
#include "dsp/pitch/PitchStereo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float centreDelayMs = 7.0f;
constexpr float maxDepthMs = 6.0f;
} // namespace

void PitchStereo::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A non-positive rate falls back to 44100, so the sizes below stay positive.
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    // 15 ms holds the longest delay of 7 + 6 ms with room for the interpolation's second tap.
    delayLine.setMaximumDelayInSamples (static_cast<int> (0.015 * sampleRate) + 3);
    delayLine.prepare ({sampleRate, juce::jmax (1u, processSpec.maximumBlockSize), 1});
    lfoIncrement = static_cast<float> (twoPi * 0.3 / sampleRate);
    mix.prepare (sampleRate);
    prepared = true;
    reset();
}

void PitchStereo::reset() noexcept
{
    delayLine.reset();
    lfoPhase = 0.0f;
    mix.reset();
}

void PitchStereo::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void PitchStereo::setDepth (float percent) noexcept
{
    // A NaN depth would turn the read position into an undefined index.
    if (std::isnan (percent))
        return;
    // Maps 0..100 onto 0..6 ms, so 50 gives 3 ms.
    depthMs = std::clamp (percent, 0.0f, 100.0f) / 50.0f * 3.0f;
}

void PitchStereo::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // Mono, empty or unprepared blocks pass through untouched.
    if (!enabled || context.isBypassed || block.getNumChannels() < 2 || block.getNumSamples() == 0 || !prepared)
        return;

    // At 48 kHz, 48 samples per ms: the 7 ms centre is 336 samples, swinging by up to 288.
    const float msToSamples = static_cast<float> (0.001 * sampleRate);
    const float depth = std::min (depthMs, maxDepthMs);
    auto* right = block.getChannelPointer (1);
    auto ramp = mix.ramp();

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        // Read before the write: the delay counts from the previous sample.
        const float delayed = delayLine.popSample (0, (std::sin (lfoPhase) * depth + centreDelayMs) * msToSamples);
        delayLine.pushSample (0, right[i]);

        // A full mix gives wet 0.5, an even blend of dry and delayed.
        const float wet = 0.5f * ramp.getNextValue();
        right[i] = (1.0f - wet) * right[i] + wet * delayed;
    }

    mix.advanceTo (ramp);
    mix.markRunning();
}
