#include "BusCutFilter.h"
#include "dsp/blocks/DspUtils.h"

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
    updateLowCut();
    updateHighCut();
}

void BusCutFilter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    glideLength = juce::jmax (glideStep, static_cast<int> (std::lround (0.05 * sampleRate)));
    updateLowCut();
    updateHighCut();
    reset();
}

void BusCutFilter::reset() noexcept
{
    lowCutLeft.reset();
    lowCutRight.reset();
    highCutLeft.reset();
    highCutRight.reset();
    running = false;
    if (glideLeft > 0 || stepDone > 0)
    {
        glideLeft = 0;
        stepDone = 0;
        design (lowCutHz, highCutHz);
    }
}

void BusCutFilter::setLowCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, lowCutHz);
    if (juce::approximatelyEqual (hz, lowCutHz))
        return;
    lowCutHz = hz;
    ++coefficientUpdateCount;
    startGlide();
}

void BusCutFilter::setHighCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, highCutHz);
    if (juce::approximatelyEqual (hz, highCutHz))
        return;
    highCutHz = hz;
    ++coefficientUpdateCount;
    startGlide();
}

void BusCutFilter::updateLowCut() noexcept
{
    design (lowCutHz, highNow);
    ++coefficientUpdateCount;
}

void BusCutFilter::updateHighCut() noexcept
{
    design (lowNow, highCutHz);
    ++coefficientUpdateCount;
}

void BusCutFilter::design (float lowHz, float highHz) noexcept
{
    lowNow = lowHz;
    highNow = highHz;
    lowCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, dsp::safeFilterFrequency (lowHz, sampleRate), butterworthQ);
    // The 20 kHz default sits above Nyquist at 32 kHz and below; the corner stays clear of it.
    highCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, dsp::safeFilterFrequency (highHz, sampleRate), butterworthQ);
}

void BusCutFilter::startGlide() noexcept
{
    if (!running)
    {
        glideLeft = 0;
        design (lowCutHz, highCutHz);
        return;
    }
    lowFrom = lowNow;
    highFrom = highNow;
    glideLeft = glideLength;
}

void BusCutFilter::advanceGlide() noexcept
{
    glideLeft = juce::jmax (0, glideLeft - glideStep);
    // The glide ends on exactly the corners set.
    if (glideLeft == 0)
    {
        design (lowCutHz, highCutHz);
        return;
    }
    const float t = 1.0f - static_cast<float> (glideLeft) / static_cast<float> (glideLength);
    design (lowFrom * std::pow (lowCutHz / lowFrom, t), highFrom * std::pow (highCutHz / highFrom, t));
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
        int count = numSamples - done;
        if (glideLeft > 0 || stepDone > 0)
        {
            count = juce::jmin (count, glideStep - stepDone);
            // The corners move sample by sample from where they stood to the glide's next step.
            if (stepDone == 0)
            {
                lowStepFrom = dsp::BiquadCoefficients (lowCutCoefficients);
                highStepFrom = dsp::BiquadCoefficients (highCutCoefficients);
                advanceGlide();
                lowStepTo = dsp::BiquadCoefficients (lowCutCoefficients);
                highStepTo = dsp::BiquadCoefficients (highCutCoefficients);
            }
            dsp::processGliding (lowCutLeft, lowStepFrom, lowStepTo, left + done, count, stepDone, glideStep);
            dsp::processGliding (highCutLeft, highStepFrom, highStepTo, left + done, count, stepDone, glideStep);
            if (right != nullptr)
            {
                dsp::processGliding (lowCutRight, lowStepFrom, lowStepTo, right + done, count, stepDone, glideStep);
                dsp::processGliding (highCutRight, highStepFrom, highStepTo, right + done, count, stepDone, glideStep);
            }
            stepDone = (stepDone + count) % glideStep;
        }
        else
        {
            processRun (left + done, right != nullptr ? right + done : nullptr, numChannels, count);
        }
        done += count;
    }
}

void BusCutFilter::processRun (float* left, float* right, int numChannels, int numSamples) noexcept
{
    // Coefficients read once per run.
    const dsp::BiquadCoefficients low (lowCutCoefficients), high (highCutCoefficients);

    if (numChannels == 1)
    {
        auto lowState = lowCutLeft, highState = highCutLeft;
        for (int i = 0; i < numSamples; ++i)
            left[i] = highState.processSample (high, lowState.processSample (low, left[i]));
        lowCutLeft = lowState;
        highCutLeft = highState;
        return;
    }

    // Both channels share each instruction.
    const dsp::StereoBiquadCoefficients low2 (low), high2 (high);
    dsp::StereoBiquadRun lowState (lowCutLeft, lowCutRight), highState (highCutLeft, highCutRight);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = dsp::StereoSample::load (left + i, right + i);
        highState.processSample (high2, lowState.processSample (low2, x)).store (left + i, right + i);
    }
    lowState.storeTo (lowCutLeft, lowCutRight);
    highState.storeTo (highCutLeft, highCutRight);
}
