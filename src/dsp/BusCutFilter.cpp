/*
 * A stereo low-cut and high-cut stage: a second-order high-pass followed by a low-pass on the
 * first two channels. Knob positions become frequencies through dsp::cutKnobToHz. A changed
 * frequency rewrites the coefficient object that both channels share, in place, and increments a
 * counter. prepare sets the rate and clears the filter state; process then runs both filters
 * sample by sample.
 */
#include "BusCutFilter.h"
#include "DspUtils.h"

#include <cmath>

namespace
{
// 1/√2 is the Butterworth Q: a flat passband that is 3 dB down at the corner.
constexpr float butterworthQ = 0.70710678f;

float knobToHz (float knob) noexcept
{
    // A NaN knob is read as position 0.
    return dsp::cutKnobToHz (std::isnan (knob) ? 0.0f : knob);
}
} // namespace

// The second-order coefficient storage is allocated here once, so later updates only overwrite it.
BusCutFilter::BusCutFilter()
    : lowCutCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)),
      highCutCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    // Both channels of a kind share one coefficient set, recomputed in place.
    lowCutLeft.coefficients = lowCutCoefficients;
    lowCutRight.coefficients = lowCutCoefficients;
    highCutLeft.coefficients = highCutCoefficients;
    highCutRight.coefficients = highCutCoefficients;
    updateLowCut();
    updateHighCut();
}

void BusCutFilter::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    // A rate that is zero, negative or NaN falls back to 44.1 kHz.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    updateLowCut();
    updateHighCut();
    // The state is cleared after the coefficients change, so no history computed at the old rate
    // carries over.
    reset();
}

void BusCutFilter::reset()
{
    // Also sizes the filters' state for second-order coefficients, off the audio thread.
    lowCutLeft.reset();
    lowCutRight.reset();
    highCutLeft.reset();
    highCutRight.reset();
}

void BusCutFilter::setLowCut (float knob) noexcept
{
    const float hz = knobToHz (knob);
    // An unchanged frequency skips the recompute, so setting the knob every block costs only the
    // conversion.
    if (juce::approximatelyEqual (hz, lowCutHz))
        return;
    lowCutHz = hz;
    updateLowCut();
}

void BusCutFilter::setHighCut (float knob) noexcept
{
    const float hz = knobToHz (knob);
    if (juce::approximatelyEqual (hz, highCutHz))
        return;
    highCutHz = hz;
    updateHighCut();
}

void BusCutFilter::updateLowCut() noexcept
{
    *lowCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, dsp::safeFilterFrequency (lowCutHz, sampleRate), butterworthQ);
    // Every recompute counts, including the two in the constructor and the two in prepare.
    ++coefficientUpdateCount;
}

void BusCutFilter::updateHighCut() noexcept
{
    // The 20 kHz default sits above Nyquist at 32 kHz and below; the corner stays clear of it.
    *highCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, dsp::safeFilterFrequency (highCutHz, sampleRate), butterworthQ);
    ++coefficientUpdateCount;
}

void BusCutFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    process (buffer, buffer.getNumSamples());
}

void BusCutFilter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A negative count becomes 0, and one longer than the buffer is cut to its length.
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0 || numSamples == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    auto run = [numSamples] (float* data, juce::dsp::IIR::Filter<float>& lowCut, juce::dsp::IIR::Filter<float>& highCut)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = highCut.processSample (lowCut.processSample (data[i]));
    };

    run (buffer.getWritePointer (0), lowCutLeft, highCutLeft);
    // A mono buffer uses only the left filters. Channels after the second are left untouched.
    if (numChannels > 1)
        run (buffer.getWritePointer (1), lowCutRight, highCutRight);
}
