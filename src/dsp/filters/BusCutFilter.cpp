#include "BusCutFilter.h"
#include "dsp/blocks/DspUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710678f;

// A NaN keeps the corner it had.
float clampHz (float hz, float previous) noexcept
{
    return std::isnan (hz) ? previous : juce::jlimit (20.0f, 20000.0f, hz);
}
} // namespace

BusCutFilter::BusCutFilter()
{
    lanes[0].design (sampleRate, lowCutHz, highCutHz);
    lanes[1].design (sampleRate, lowCutHz, highCutHz);
    coefficientUpdateCount += 2;
}

void BusCutFilter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    fadeLength = juce::jmax (1, static_cast<int> (std::lround (0.02 * sampleRate)));
    lanes[heard].design (sampleRate, lowCutHz, highCutHz);
    coefficientUpdateCount += 2;
    fading = pending = false;
    reset();
}

void BusCutFilter::reset() noexcept
{
    for (auto& lane : lanes)
        lane.reset();
    running = false;
    // Nothing is heard until the next block: the corners set are taken at once.
    if (fading || pending)
    {
        lanes[heard].design (sampleRate, lowCutHz, highCutHz);
        fading = pending = false;
    }
}

void BusCutFilter::setLowCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, lowCutHz);
    if (juce::approximatelyEqual (hz, lowCutHz))
        return;
    lowCutHz = hz;
    ++coefficientUpdateCount;
    if (running)
        pending = true;
    else
        lanes[heard].design (sampleRate, lowCutHz, highCutHz);
}

void BusCutFilter::setHighCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, highCutHz);
    if (juce::approximatelyEqual (hz, highCutHz))
        return;
    highCutHz = hz;
    ++coefficientUpdateCount;
    if (running)
        pending = true;
    else
        lanes[heard].design (sampleRate, lowCutHz, highCutHz);
}

void BusCutFilter::Lane::design (double rate, float lowHz, float highHz) noexcept
{
    lowCutHz = lowHz;
    highCutHz = highHz;
    lowCut = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, dsp::safeFilterFrequency (lowHz, rate),
                                                                     butterworthQ);
    // The 20 kHz default sits above Nyquist at 32 kHz and below; the corner stays clear of it.
    highCut = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (rate, dsp::safeFilterFrequency (highHz, rate),
                                                                     butterworthQ);
}

void BusCutFilter::Lane::reset() noexcept
{
    lowCutLeft.reset();
    lowCutRight.reset();
    highCutLeft.reset();
    highCutRight.reset();
}

void BusCutFilter::startFade() noexcept
{
    // The new lane starts from what the heard one holds: exact for a cut whose corner stays,
    // off by a swing that dies away at the corner's own pace for one that moves. It runs unheard
    // until that swing is 80 dB down, about two periods of the lower moved corner (a Butterworth
    // pair's poles decay at 2 pi f / sqrt 2), then is faded in.
    auto& next = lanes[1 - heard];
    const auto& now = lanes[heard];
    float slowest = 20000.0f;
    if (!juce::approximatelyEqual (lowCutHz, now.lowCutHz))
        slowest = juce::jmin (slowest, lowCutHz);
    if (!juce::approximatelyEqual (highCutHz, now.highCutHz))
        slowest = juce::jmin (slowest, highCutHz);
    next.lowCutLeft = now.lowCutLeft;
    next.lowCutRight = now.lowCutRight;
    next.highCutLeft = now.highCutLeft;
    next.highCutRight = now.highCutRight;
    next.design (sampleRate, lowCutHz, highCutHz);
    fadePosition = -static_cast<int> (std::ceil (2.1 * sampleRate / static_cast<double> (slowest)));
    fading = true;
    pending = false;
}

void BusCutFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    const int numChannels = (int)block.getNumChannels();
    if (context.isBypassed || numChannels == 0 || numSamples == 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    running = true;
    auto* left = block.getChannelPointer (0);
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    for (int done = 0; done < numSamples;)
    {
        if (pending && !fading)
            startFade();
        int count = numSamples - done;
        if (fading)
        {
            count = juce::jmin (count, fadeRun, fadeLength - fadePosition);
            processFading (left + done, right != nullptr ? right + done : nullptr, numChannels, count);
        }
        else
        {
            lanes[heard].process (left + done, right != nullptr ? right + done : nullptr, numChannels, count);
        }
        done += count;
    }
}

void BusCutFilter::processFading (float* left, float* right, int numChannels, int numSamples) noexcept
{
    float oldLeft[fadeRun], oldRight[fadeRun];
    std::copy (left, left + numSamples, oldLeft);
    if (right != nullptr)
        std::copy (right, right + numSamples, oldRight);
    lanes[heard].process (oldLeft, right != nullptr ? oldRight : nullptr, numChannels, numSamples);
    lanes[1 - heard].process (left, right, numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = ++fadePosition > 0 ? dsp::raisedCosineShare (fadePosition, fadeLength) : 0.0f;
        left[i] = oldLeft[i] + g * (left[i] - oldLeft[i]);
        if (right != nullptr)
            right[i] = oldRight[i] + g * (right[i] - oldRight[i]);
    }
    if (fadePosition >= fadeLength)
    {
        heard = 1 - heard;
        fading = false;
    }
}

void BusCutFilter::Lane::process (float* left, float* right, int numChannels, int numSamples) noexcept
{
    // Coefficients read once per run.
    const dsp::BiquadCoefficients low (lowCut), high (highCut);

    if (numChannels == 1)
    {
        auto lowState = lowCutLeft, highState = highCutLeft;
        for (int i = 0; i < numSamples; ++i)
            left[i] = highState.processSample (high, lowState.processSample (low, left[i]));
        lowCutLeft = lowState;
        highCutLeft = highState;
        return;
    }

    // Both channels and both cuts share each instruction.
    dsp::processStereoCascade (low, lowCutLeft, lowCutRight, high, highCutLeft, highCutRight, left, right,
                               numSamples);
}
