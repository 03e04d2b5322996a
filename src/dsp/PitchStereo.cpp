/*
 * Widens a stereo block by feeding the dry right channel into a delay line whose read point a 0.3
 * Hz sine sweeps around 7 ms, then blending that delayed copy back into the right channel while
 * the left passes untouched. prepare must run first: it sizes the line and sets the LFO step, and
 * until then process leaves the buffer as it is.
 */
#include "dsp/PitchStereo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float centreDelayMs = 7.0f;
constexpr float maxDepthMs = 6.0f;
} // namespace

void PitchStereo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // 15 ms holds the longest delay of 7 + 6 ms with room for the interpolation's second tap.
    delayLine.assign (static_cast<size_t> (static_cast<int> (0.015 * sampleRate) + 4), 0.0f);
    // Phase step per sample for a 0.3 Hz sine; at 44.1 kHz it is about 0.0000427 radians.
    lfoIncrement = static_cast<float> (twoPi * 0.3 / sampleRate);
    writePosition = 0;
    lfoPhase = 0.0f;
}

void PitchStereo::reset() noexcept
{
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    writePosition = 0;
    lfoPhase = 0.0f;
}

void PitchStereo::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix = std::clamp (percent, 0.0f, 100.0f) / 100.0f;
}

void PitchStereo::setDepth (float percent) noexcept
{
    // A NaN depth would turn the read position into an undefined index.
    if (std::isnan (percent))
        return;
    depthMs = std::clamp (percent, 0.0f, 100.0f) / 50.0f * 3.0f;
}

void PitchStereo::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!enabled || buffer.getNumChannels() < 2 || delayLine.empty())
        return;

    const int length = static_cast<int> (delayLine.size());
    const float msToSamples = static_cast<float> (0.001 * sampleRate);
    const float depth = std::min (depthMs, maxDepthMs);
    // Half the mix at most: a mix of 100 % gives an even blend of the dry and delayed right
    // signal.
    const float wet = 0.5f * mix;
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        const float delay = (std::sin (lfoPhase) * depth + centreDelayMs) * msToSamples;
        float read = static_cast<float> (writePosition) - delay;
        while (read < 0.0f)
            read += static_cast<float> (length);

        // Linear interpolation between the two taps around a fractional read point: a read
        // position of 100.25 takes 0.75 of tap 100 and 0.25 of tap 101.
        const float whole = std::floor (read);
        const float frac = read - whole;
        const int index = static_cast<int> (whole) % length;
        const float delayed = (1.0f - frac) * delayLine[static_cast<size_t> (index)] +
                              frac * delayLine[static_cast<size_t> ((index + 1) % length)];

        // The dry sample is stored before the blend overwrites it, so the line never feeds its own
        // output back.
        delayLine[static_cast<size_t> (writePosition)] = right[i];
        right[i] = (1.0f - wet) * right[i] + wet * delayed;

        if (++writePosition >= length)
            writePosition = 0;
    }
}
