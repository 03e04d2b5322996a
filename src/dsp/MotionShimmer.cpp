/*
 * Runs the chorus one sample at a time. For each channel it advances the sine phase, reads a tap
 * from that channel's line at 12 ms plus depth times the sine, writes the dry sample at the write
 * position, and outputs the mix-weighted blend of dry and tap. Both write positions then wrap.
 * prepare must run first, because until then the lines are empty and process returns with the
 * buffer untouched.
 */
#include "dsp/MotionShimmer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
constexpr float centreDelayMs = 12.0f;
constexpr float maxDepthMs = 10.0f;
} // namespace

void MotionShimmer::prepare (double newSampleRate)
{
    // A NaN rate also fails the comparison and falls back to 44.1 kHz.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // 24 ms holds the longest delay of 12 + 10 ms with room for the interpolation's second tap.
    const auto length = static_cast<size_t> (static_cast<int> (0.024 * sampleRate) + 4);
    // At 44.1 kHz each line is 1058 + 4 = 1062 samples, against a longest delay of 22 ms, or 970.2
    // samples.
    bufferLeft.assign (length, 0.0f);
    bufferRight.assign (length, 0.0f);
    // The phase step per sample for a 0.6 Hz sine, about 8.55e-5 radians at 44.1 kHz.
    lfoIncrement = static_cast<float> (twoPi * 0.6 / sampleRate);
    writeLeft = writeRight = 0;
    phaseLeft = 0.0f;
    // A quarter cycle ahead of the left channel; reset restores the same offset.
    phaseRight = halfPi;
}

void MotionShimmer::reset() noexcept
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writeLeft = writeRight = 0;
    phaseLeft = 0.0f;
    phaseRight = halfPi;
}

void MotionShimmer::setDepth (float percent) noexcept
{
    // A NaN depth would turn the read positions into undefined indices.
    if (std::isnan (percent))
        return;
    // Maps 0..100 % to 0..10 ms, so 50 % gives the default 5 ms.
    depthMs = std::clamp (percent, 0.0f, 100.0f) / 50.0f * 5.0f;
}

void MotionShimmer::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix = std::clamp (percent, 0.0f, 100.0f) / 100.0f;
}

float MotionShimmer::readTap (const std::vector<float>& line, int writePosition, float delayMs) const noexcept
{
    const int length = static_cast<int> (line.size());
    float read = static_cast<float> (writePosition) - delayMs * 0.001f * static_cast<float> (sampleRate);
    // Adds whole line lengths until a read position that lies before the start of the line is
    // non-negative.
    while (read < 0.0f)
        read += static_cast<float> (length);

    const float whole = std::floor (read);
    const float frac = read - whole;
    // Example at 44.1 kHz with write position 100 and a 12 ms delay: read = 100 - 529.2 = -429.2,
    // which wraps to 632.8 in a 1062-sample line. That gives index 632 and frac 0.8, blending
    // samples 632 and 633.
    const int index = static_cast<int> (whole) % length;
    return (1.0f - frac) * line[static_cast<size_t> (index)] + frac * line[static_cast<size_t> ((index + 1) % length)];
}

void MotionShimmer::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Zero mix leaves the lines, phases and write positions frozen, so raising the mix again
    // resumes from the old line contents.
    if (mix <= 0.0f || buffer.getNumChannels() < 1 || bufferLeft.empty())
        return;

    const bool stereo = buffer.getNumChannels() >= 2;
    auto* left = buffer.getWritePointer (0);
    // For a mono buffer both pointers name channel 0, and only the left result is written back.
    auto* right = buffer.getWritePointer (stereo ? 1 : 0);
    const int length = static_cast<int> (bufferLeft.size());
    const float depth = std::min (depthMs, maxDepthMs);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        phaseLeft += lfoIncrement;
        if (phaseLeft > twoPi)
            phaseLeft -= twoPi;
        phaseRight += lfoIncrement;
        if (phaseRight > twoPi)
            phaseRight -= twoPi;

        const float tapLeft = readTap (bufferLeft, writeLeft, centreDelayMs + depth * std::sin (phaseLeft));
        const float tapRight = readTap (bufferRight, writeRight, centreDelayMs + depth * std::sin (phaseRight));

        // Both dry samples are taken before the left output is stored, because in mono the two
        // pointers share one channel.
        const float dryLeft = left[i];
        const float dryRight = right[i];
        bufferLeft[static_cast<size_t> (writeLeft)] = dryLeft;
        bufferRight[static_cast<size_t> (writeRight)] = dryRight;

        left[i] = (1.0f - mix) * dryLeft + mix * tapLeft;
        if (stereo)
            right[i] = (1.0f - mix) * dryRight + mix * tapRight;

        if (++writeLeft >= length)
            writeLeft = 0;
        if (++writeRight >= length)
            writeRight = 0;
    }
}
