#include "dsp/motion/MotionSweep.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr double pi = 3.14159265358979323846;

// One pass through the all-pass chain, y = a g + s, s = g - a y per stage (H = (a + z^-1) / (1 + a z^-1)).
float runChain (std::array<float, 6>& states, float input, float a) noexcept
{
    float g = input;
    for (auto& s : states)
    {
        const float y = g * a + s;
        s = g - y * a;
        g = y;
    }
    return g;
}
} // namespace

void MotionSweep::prepare (const juce::dsp::ProcessSpec& processSpec) noexcept
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    lfoIncrement = static_cast<float> (twoPi * 0.3 / sampleRate);
    mix.prepare (sampleRate);
    reset();
}

void MotionSweep::reset() noexcept
{
    statesLeft.fill (0.0f);
    statesRight.fill (0.0f);
    lastLeft = lastRight = 0.0f;
    lfoPhase = 0.0f;
    mix.reset();
}

void MotionSweep::setFeedback (float percent) noexcept
{
    // A NaN would stay in the feedback loop for good.
    if (std::isnan (percent))
        return;
    feedback = std::clamp (std::clamp (percent, 0.0f, 100.0f) / 50.0f * 0.5f, 0.0f, 0.9f);
}

void MotionSweep::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void MotionSweep::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    if (context.isBypassed || block.getNumChannels() < 1 || numSamples < 1)
        return;

    // Running dry counts: a later mix glides in rather than jumping.
    mix.markRunning();
    if (mix.getTarget() <= 0.0f && !mix.isGliding())
        return;

    const bool stereo = block.getNumChannels() >= 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    auto ramp = mix.ramp();
    // The sweep's top stays below Nyquist at every rate, so the tangent never blows up.
    const double topHz = std::min (3000.0, 0.45 * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        // Bilinear-transform first-order all-pass: phase -90 degrees at the swept frequency.
        const double f = std::min ((std::sin (lfoPhase) + 1.0) * 0.5 * 2700.0 + 300.0, topHz);
        const double t = std::tan (pi * f / sampleRate);
        const auto a = static_cast<float> ((t - 1.0) / (t + 1.0));

        const float m = ramp.getNextValue();
        const float wetLeft = runChain (statesLeft, lastLeft * feedback + left[i], a);
        lastLeft = wetLeft;
        left[i] = (1.0f - m) * left[i] + m * wetLeft;

        if (stereo)
        {
            const float wetRight = runChain (statesRight, lastRight * feedback + right[i], a);
            lastRight = wetRight;
            right[i] = (1.0f - m) * right[i] + m * wetRight;
        }
    }

    mix.advanceTo (ramp);
}
