#include "StereoDelay.h"

#include <cmath>

namespace
{
constexpr float feedbackGain = 0.4f;
constexpr float dampingHz = 3800.0f;
constexpr float beatsPerRate[] = {2.0f, 1.0f, 0.5f, 0.25f};
} // namespace

void StereoDelay::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const auto length = (size_t)(2.5 * sampleRate) + 4;
    bufferLeft.assign (length, 0.0f);
    bufferRight.assign (length, 0.0f);
    // One-pole low-pass coefficient from the impulse-invariant mapping of the corner frequency.
    dampingCoefficient = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * dampingHz / (float)sampleRate);
    // A delay set at a higher rate may not fit the new lines.
    delaySamples = juce::jlimit (1, maxDelaySamples(), delaySamples);
    reset();
}

void StereoDelay::reset() noexcept
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writeLeft = 0;
    writeRight = 0;
    lowpassLeft = 0.0f;
    lowpassRight = 0.0f;
}

int StereoDelay::maxDelaySamples() const noexcept
{
    return juce::jmax (1, (int)bufferLeft.size() - 2);
}

void StereoDelay::setDelayMs (float milliseconds) noexcept
{
    if (std::isnan (milliseconds))
        return;
    // Clamped in double before the conversion, so no time can overflow the integer.
    const double samples = juce::jlimit (0.0, 1.0e9, (double)milliseconds * 0.001 * sampleRate);
    delaySamples = juce::jlimit (1, maxDelaySamples(), (int)std::lround (samples));
}

float StereoDelay::noteLengthMs (float bpm, int rateIndex) noexcept
{
    const float safeBpm = std::isnan (bpm) ? 120.0f : juce::jmax (1.0f, bpm);
    return 60000.0f / safeBpm * beatsPerRate[juce::jlimit (0, 3, rateIndex)];
}

void StereoDelay::setTempoSync (float bpm, int rateIndex) noexcept
{
    setDelayMs (noteLengthMs (bpm, rateIndex));
}

void StereoDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    process (buffer, buffer.getNumSamples());
}

void StereoDelay::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = buffer.getNumChannels();
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    if (numChannels == 0 || numSamples == 0)
        return;

    // Without lines there are no echoes yet: the wet output is silence.
    if (bufferLeft.empty())
    {
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            buffer.clear (ch, 0, numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : left;
    const int length = (int)bufferLeft.size();

    for (int i = 0; i < numSamples; ++i)
    {
        int readLeft = writeLeft - delaySamples;
        int readRight = writeRight - delaySamples;
        if (readLeft < 0)
            readLeft += length;
        if (readRight < 0)
            readRight += length;

        const float tapLeft = bufferLeft[(size_t)readLeft];
        const float tapRight = bufferRight[(size_t)readRight];

        // Only the repeats pass the damping; the first echo is the plain tap.
        lowpassLeft += (tapLeft - lowpassLeft) * dampingCoefficient;
        lowpassRight += (tapRight - lowpassRight) * dampingCoefficient;

        const float input = (left[i] + right[i]) * 0.5f;

        if (pingPong)
        {
            // The input enters the left line only and the lines feed each other, so repeats alternate.
            bufferLeft[(size_t)writeLeft] = lowpassRight * feedbackGain + input;
            bufferRight[(size_t)writeRight] = lowpassLeft * feedbackGain;
        }
        else
        {
            bufferLeft[(size_t)writeLeft] = lowpassLeft * feedbackGain + input;
            bufferRight[(size_t)writeRight] = lowpassRight * feedbackGain + input;
        }

        // A one-channel buffer gets both writes and ends holding the right tap.
        left[i] = tapLeft;
        right[i] = tapRight;

        if (++writeLeft >= length)
            writeLeft = 0;
        if (++writeRight >= length)
            writeRight = 0;
    }
}
