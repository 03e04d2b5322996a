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
}

void BusCutFilter::setLowCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, lowCutHz);
    if (juce::approximatelyEqual (hz, lowCutHz))
        return;
    lowCutHz = hz;
    updateLowCut();
}

void BusCutFilter::setHighCutHz (float newHz) noexcept
{
    const float hz = clampHz (newHz, highCutHz);
    if (juce::approximatelyEqual (hz, highCutHz))
        return;
    highCutHz = hz;
    updateHighCut();
}

void BusCutFilter::updateLowCut() noexcept
{
    lowCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, dsp::safeFilterFrequency (lowCutHz, sampleRate), butterworthQ);
    ++coefficientUpdateCount;
}

void BusCutFilter::updateHighCut() noexcept
{
    // The 20 kHz default sits above Nyquist at 32 kHz and below; the corner stays clear of it.
    highCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, dsp::safeFilterFrequency (highCutHz, sampleRate), butterworthQ);
    ++coefficientUpdateCount;
}

void BusCutFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    const int numChannels = (int)block.getNumChannels();
    if (context.isBypassed || numChannels == 0 || numSamples == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    // Coefficients read once per block.
    const dsp::BiquadCoefficients low (lowCutCoefficients), high (highCutCoefficients);
    auto* left = block.getChannelPointer (0);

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
    auto* right = block.getChannelPointer (1);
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
