#include "StereoDelay.h"
#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/FilterRun.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float feedbackGain = 0.4f;
constexpr float dampingHz = 3800.0f;
constexpr float beatsPerRate[] = {2.0f, 1.0f, 0.5f, 0.25f};
} // namespace

void StereoDelay::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    lineLength = (int)(2.5 * sampleRate) + 4;
    lineLeft.assign ((size_t)lineLength, 0.0f);
    lineRight.assign ((size_t)lineLength, 0.0f);
    // One-pole low-pass coefficient from the impulse-invariant mapping of the corner frequency.
    dampingCoefficient = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * dampingHz / (float)sampleRate);
    // A delay set at a higher rate may not fit the new lines.
    delaySamples = juce::jlimit (1, maxDelaySamples(), delaySamples);
    fadeLength = juce::jmax (1, (int)std::lround (0.02 * sampleRate));
    reset();
}

void StereoDelay::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writeIndex = 0;
    lowpassLeft = 0.0f;
    lowpassRight = 0.0f;
    running = false;
    fadePosition = fadeLength;
    previousDelaySamples = delaySamples;
}

int StereoDelay::maxDelaySamples() const noexcept
{
    return juce::jmax (1, lineLength - 2);
}

void StereoDelay::setDelayMs (float milliseconds) noexcept
{
    if (std::isnan (milliseconds))
        return;
    // Clamped in double before the conversion, so no time can overflow the integer.
    const double samples = juce::jlimit (0.0, 1.0e9, (double)milliseconds * 0.001 * sampleRate);
    setDelaySamples (juce::jlimit (1, maxDelaySamples(), (int)std::lround (samples)));
}

void StereoDelay::setDelaySamples (int samples) noexcept
{
    if (samples == delaySamples)
        return;
    if (!running)
    {
        delaySamples = previousDelaySamples = samples;
        fadePosition = fadeLength;
        return;
    }
    // Mid-fade the tap heard more is the one left.
    if (2 * fadePosition >= fadeLength)
        previousDelaySamples = delaySamples;
    delaySamples = samples;
    fadePosition = 0;
}

float StereoDelay::noteLengthMs (float bpm, int rateIndex) noexcept
{
    const float safeBpm = std::isnan (bpm) ? 120.0f : juce::jmax (1.0f, bpm);
    return 60000.0f / safeBpm * beatsPerRate[juce::jlimit (0, 3, rateIndex)];
}

double StereoDelay::ringSeconds (float delayMs, double fallDb) noexcept
{
    // The line's last delay of input comes out once more, then every pass loses the feedback's
    // share (the damping passes low frequencies whole). The line holds 2.5 s at most.
    const double delaySeconds = std::isnan (delayMs) ? 2.5 : juce::jlimit (0.0, 2.5, 0.001 * (double)delayMs);
    const double fallNepers = std::max (0.0, fallDb) / 20.0 * std::log (10.0);
    return delaySeconds * (1.0 + fallNepers / -std::log ((double)feedbackGain));
}

void StereoDelay::setTempoSync (float bpm, int rateIndex) noexcept
{
    setDelayMs (noteLengthMs (bpm, rateIndex));
}

MIVORA_TARGET_CLONES_AVX2 void StereoDelay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numChannels = (int)block.getNumChannels();
    const int numSamples = (int)block.getNumSamples();
    if (context.isBypassed || numChannels == 0 || numSamples == 0)
        return;

    // Without lines there are no echoes yet: the wet output is silence.
    if (lineLength == 0)
    {
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            block.getSingleChannelBlock ((size_t)ch).clear();
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    running = true;
    float* left = block.getChannelPointer (0);
    float* right = numChannels > 1 ? block.getChannelPointer (1) : left;
    const int fading = juce::jmin (numSamples, fadeLength - fadePosition);
    if (fading > 0)
        run<true> (left, right, fading);
    if (fading < numSamples)
        run<false> (left + fading, right + fading, numSamples - fading);
}

template <bool fading>
void StereoDelay::run (float* left, float* right, int numSamples) noexcept
{
    // Each tap is read before its line takes the new sample, so the delay counts whole samples back.
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    int w = writeIndex;
    // The two sides' damping in the lanes of one register: the same steps, one instruction each.
    using ::dsp::StereoSample;
    const auto damping = StereoSample::broadcast (dampingCoefficient);
    const auto feedback = StereoSample::broadcast (feedbackGain);
    auto lowpass = StereoSample::of (lowpassLeft, lowpassRight);
    for (int i = 0; i < numSamples; ++i)
    {
        const int read = w - delaySamples < 0 ? w - delaySamples + lineLength : w - delaySamples;
        auto tap = StereoSample::load (lineL + read, lineR + read);
        if constexpr (fading)
        {
            const int before = w - previousDelaySamples;
            const int readBefore = before < 0 ? before + lineLength : before;
            const auto old = StereoSample::load (lineL + readBefore, lineR + readBefore);
            tap = old + (tap - old) * StereoSample::broadcast (dsp::raisedCosineShare (++fadePosition, fadeLength));
        }
        // Only the repeats pass the damping; the first echo is the plain tap.
        lowpass = lowpass + (tap - lowpass) * damping;
        const float input = (left[i] + right[i]) * 0.5f;
        const auto fed = lowpass * feedback;
        if (pingPong)
        {
            // The input enters the left line only and the lines feed each other, so repeats alternate.
            lineL[w] = fed.right() + input;
            lineR[w] = fed.left();
        }
        else
        {
            (fed + StereoSample::broadcast (input)).store (lineL + w, lineR + w);
        }
        if (++w == lineLength)
            w = 0;
        // A one-channel buffer gets both writes and ends holding the right tap.
        left[i] = tap.left();
        right[i] = tap.right();
    }
    lowpassLeft = lowpass.left();
    lowpassRight = lowpass.right();
    writeIndex = w;
}
