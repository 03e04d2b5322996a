#pragma once

#include <juce_dsp/juce_dsp.h>

namespace dsp
{
// State of a second-order section run over a run of samples with the framework's normalised
// coefficients (b0, b1, b2, a1, a2), in the same transposed direct form and the same order of
// operations as the framework's per-sample call, so the output is the same to the bit. Unlike the
// framework's block call it never snaps small state to zero, so the output does not depend on
// where the blocks start.
struct BiquadRun
{
    float s1 = 0.0f, s2 = 0.0f;

    void reset() noexcept { s1 = s2 = 0.0f; }

    void process (const juce::dsp::IIR::Coefficients<float>& coefficients, float* samples, int numSamples) noexcept
    {
        const float* c = coefficients.getRawCoefficients();
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float z1 = s1, z2 = s2;
        for (int n = 0; n < numSamples; ++n)
        {
            const float x = samples[n];
            const float y = (b0 * x) + z1;
            z1 = (b1 * x) - (a1 * y) + z2;
            z2 = (b2 * x) - (a2 * y);
            samples[n] = y;
        }
        s1 = z1;
        s2 = z2;
    }
};
} // namespace dsp
