#pragma once

#include <juce_dsp/juce_dsp.h>

namespace dsp
{
// The framework's normalised second-order coefficients (b0, b1, b2, a1, a2), read out once for a
// run of samples instead of through the coefficient object on every sample.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    BiquadCoefficients() = default;

    explicit BiquadCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        jassert (coefficients.getFilterOrder() == 2);
        const float* c = coefficients.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }
};

// State of a second-order section run over a run of samples with the framework's normalised
// coefficients, in the same transposed direct form and the same order of operations as the
// framework's per-sample call, so the output is the same to the bit. Unlike the framework's block
// call it never snaps small state to zero, so the output does not depend on where the blocks
// start; snapToZero() does what the framework filter's snapToZero() does, for code that asks.
struct BiquadRun
{
    float s1 = 0.0f, s2 = 0.0f;

    void reset() noexcept { s1 = s2 = 0.0f; }

    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }

    // One sample. For a loop, run it on a local copy of the state and of the coefficients, so
    // neither is reloaded from memory the samples might share.
    float processSample (const BiquadCoefficients& c, float x) noexcept
    {
        const float y = (c.b0 * x) + s1;
        s1 = (c.b1 * x) - (c.a1 * y) + s2;
        s2 = (c.b2 * x) - (c.a2 * y);
        return y;
    }

    void process (const BiquadCoefficients& coefficients, float* samples, int numSamples) noexcept
    {
        const auto c = coefficients;
        auto state = *this;
        for (int n = 0; n < numSamples; ++n)
            samples[n] = state.processSample (c, samples[n]);
        *this = state;
    }

    void process (const juce::dsp::IIR::Coefficients<float>& coefficients, float* samples, int numSamples) noexcept
    {
        process (BiquadCoefficients (coefficients), samples, numSamples);
    }
};

// Two channels through one coefficient set in one loop: two independent recursions the processor
// can overlap, each sample for sample what BiquadRun::process gives.
inline void processStereo (const BiquadCoefficients& coefficients, BiquadRun& leftState, BiquadRun& rightState,
                           float* left, float* right, int numSamples) noexcept
{
    const auto c = coefficients;
    auto l = leftState, r = rightState;
    for (int n = 0; n < numSamples; ++n)
    {
        left[n] = l.processSample (c, left[n]);
        right[n] = r.processSample (c, right[n]);
    }
    leftState = l;
    rightState = r;
}
} // namespace dsp
