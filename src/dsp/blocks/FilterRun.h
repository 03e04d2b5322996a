#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/Simd.h"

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

// One section over a run whose coefficients move in a straight line from `from` (before the run)
// to `to` (at its last sample): a filter gliding to new settings leaves no step in its output.
// A run may also be a part of a longer straight move, `stepLength` samples from `from` to `to`,
// that starts `startAt` samples into it: split at any points, the parts give the same samples as
// the whole, so where a block ends does not change a glide.
inline void processGliding (BiquadRun& state, const BiquadCoefficients& from, const BiquadCoefficients& to,
                            float* samples, int numSamples, int startAt = 0, int stepLength = 0) noexcept
{
    auto s = state;
    const float step = 1.0f / static_cast<float> (juce::jmax (1, stepLength > 0 ? stepLength : numSamples));
    for (int n = 0; n < numSamples; ++n)
    {
        const float t = static_cast<float> (startAt + n + 1) * step;
        BiquadCoefficients c;
        c.b0 = from.b0 + t * (to.b0 - from.b0);
        c.b1 = from.b1 + t * (to.b1 - from.b1);
        c.b2 = from.b2 + t * (to.b2 - from.b2);
        c.a1 = from.a1 + t * (to.a1 - from.a1);
        c.a2 = from.a2 + t * (to.a2 - from.a2);
        samples[n] = s.processSample (c, samples[n]);
    }
    state = s;
}

// A left and a right sample travelling together. On x86 they share one SSE register (lanes 0 and
// 1), so one instruction does both channels' arithmetic; lane-wise SSE arithmetic rounds exactly as
// the scalar instructions do, so each channel's result is the same to the bit.
struct StereoSample
{
#if MIVORA_SIMD_X86
    __m128 v;

    static StereoSample broadcast (float x) noexcept
    {
        return {_mm_set1_ps (x)};
    }
    static StereoSample load (const float* left, const float* right) noexcept
    {
        return {_mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right))};
    }
    void store (float* left, float* right) const noexcept
    {
        _mm_store_ss (left, v);
        _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    float left() const noexcept
    {
        return _mm_cvtss_f32 (v);
    }
    float right() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    static StereoSample of (float left, float right) noexcept
    {
        return {_mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right))};
    }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept
    {
        return {_mm_add_ps (a.v, b.v)};
    }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept
    {
        return {_mm_sub_ps (a.v, b.v)};
    }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept
    {
        return {_mm_mul_ps (a.v, b.v)};
    }
#else
    float l, r;

    static StereoSample broadcast (float x) noexcept
    {
        return {x, x};
    }
    static StereoSample load (const float* left, const float* right) noexcept
    {
        return {*left, *right};
    }
    void store (float* left, float* right) const noexcept
    {
        *left = l;
        *right = r;
    }
    float left() const noexcept
    {
        return l;
    }
    float right() const noexcept
    {
        return r;
    }
    static StereoSample of (float left, float right) noexcept
    {
        return {left, right};
    }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept
    {
        return {a.l + b.l, a.r + b.r};
    }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept
    {
        return {a.l - b.l, a.r - b.r};
    }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept
    {
        return {a.l * b.l, a.r * b.r};
    }
#endif
};

// One coefficient set for both channels.
struct StereoBiquadCoefficients
{
    StereoSample b0, b1, b2, a1, a2;

    explicit StereoBiquadCoefficients (const BiquadCoefficients& c) noexcept
        : b0 (StereoSample::broadcast (c.b0)), b1 (StereoSample::broadcast (c.b1)), b2 (StereoSample::broadcast (c.b2)),
          a1 (StereoSample::broadcast (c.a1)), a2 (StereoSample::broadcast (c.a2))
    {
    }
};

// A left and a right BiquadRun stepped together, with BiquadRun's arithmetic in BiquadRun's
// order. Load the states at the start of a run and store them back at its end.
struct StereoBiquadRun
{
    StereoSample s1, s2;

    StereoBiquadRun (const BiquadRun& left, const BiquadRun& right) noexcept
        : s1 (StereoSample::of (left.s1, right.s1)), s2 (StereoSample::of (left.s2, right.s2))
    {
    }

    void storeTo (BiquadRun& left, BiquadRun& right) const noexcept
    {
        left.s1 = s1.left();
        left.s2 = s2.left();
        right.s1 = s1.right();
        right.s2 = s2.right();
    }

    StereoSample processSample (const StereoBiquadCoefficients& c, StereoSample x) noexcept
    {
        const auto y = (c.b0 * x) + s1;
        s1 = (c.b1 * x) - (c.a1 * y) + s2;
        s2 = (c.b2 * x) - (c.a2 * y);
        return y;
    }
};

// Two channels through one coefficient set in one loop, each sample for sample what
// BiquadRun::process gives it.
inline void processStereo (const BiquadCoefficients& coefficients, BiquadRun& leftState, BiquadRun& rightState,
                           float* left, float* right, int numSamples) noexcept
{
    const StereoBiquadCoefficients c (coefficients);
    StereoBiquadRun state (leftState, rightState);
    for (int n = 0; n < numSamples; ++n)
        state.processSample (c, StereoSample::load (left + n, right + n)).store (left + n, right + n);
    state.storeTo (leftState, rightState);
}
// Two channels through two sections in series (first, then second) in one loop: each section
// of each channel sample for sample what BiquadRun::process gives it. On x86 the second section
// runs a sample behind the first in the upper lanes of the same register, so one instruction
// steps both sections of both channels.
void processStereoCascade (const BiquadCoefficients& firstCoefficients, BiquadRun& firstLeft, BiquadRun& firstRight,
                           const BiquadCoefficients& secondCoefficients, BiquadRun& secondLeft, BiquadRun& secondRight,
                           float* left, float* right, int numSamples) noexcept;

// Two channels through four sections in series, each section of each channel sample for sample
// what BiquadRun::process gives it. On x86 two registers hold the four sections, each a sample
// behind the one before.
void processStereoChainOfFour (const BiquadCoefficients (&coefficients)[4], BiquadRun* const (&leftStates)[4],
                               BiquadRun* const (&rightStates)[4], float* left, float* right, int numSamples) noexcept;
} // namespace dsp
