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
// steps both sections of both channels; the first sample meets the first section alone, the
// last the second.
inline void processStereoCascade (const BiquadCoefficients& firstCoefficients, BiquadRun& firstLeft,
                                  BiquadRun& firstRight, const BiquadCoefficients& secondCoefficients,
                                  BiquadRun& secondLeft, BiquadRun& secondRight, float* left, float* right,
                                  int numSamples) noexcept
{
    const StereoBiquadCoefficients c1 (firstCoefficients), c2 (secondCoefficients);
#if MIVORA_SIMD_X86
    if (numSamples <= 0)
        return;
    StereoBiquadRun first (firstLeft, firstRight);
    __m128 carried = first.processSample (c1, StereoSample::load (left, right)).v;
    first.storeTo (firstLeft, firstRight);

    const __m128 b0 = _mm_movelh_ps (c1.b0.v, c2.b0.v), b1 = _mm_movelh_ps (c1.b1.v, c2.b1.v),
                 b2 = _mm_movelh_ps (c1.b2.v, c2.b2.v), a1 = _mm_movelh_ps (c1.a1.v, c2.a1.v),
                 a2 = _mm_movelh_ps (c1.a2.v, c2.a2.v);
    __m128 s1 = _mm_setr_ps (firstLeft.s1, firstRight.s1, secondLeft.s1, secondRight.s1);
    __m128 s2 = _mm_setr_ps (firstLeft.s2, firstRight.s2, secondLeft.s2, secondRight.s2);
    for (int n = 1; n < numSamples; ++n)
    {
        // Lanes 0 and 1 take sample n into the first section, lanes 2 and 3 the first
        // section's sample n - 1 into the second.
        const __m128 x = _mm_movelh_ps (StereoSample::load (left + n, right + n).v, carried);
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        StereoSample{_mm_movehl_ps (y, y)}.store (left + n - 1, right + n - 1);
        carried = y;
    }
    alignas (16) float states1[4], states2[4];
    _mm_store_ps (states1, s1);
    _mm_store_ps (states2, s2);
    firstLeft.s1 = states1[0];
    firstRight.s1 = states1[1];
    secondLeft.s1 = states1[2];
    secondRight.s1 = states1[3];
    firstLeft.s2 = states2[0];
    firstRight.s2 = states2[1];
    secondLeft.s2 = states2[2];
    secondRight.s2 = states2[3];

    StereoBiquadRun second (secondLeft, secondRight);
    second.processSample (c2, StereoSample{carried}).store (left + numSamples - 1, right + numSamples - 1);
    second.storeTo (secondLeft, secondRight);
#else
    StereoBiquadRun first (firstLeft, firstRight), second (secondLeft, secondRight);
    for (int n = 0; n < numSamples; ++n)
        second.processSample (c2, first.processSample (c1, StereoSample::load (left + n, right + n)))
            .store (left + n, right + n);
    first.storeTo (firstLeft, firstRight);
    second.storeTo (secondLeft, secondRight);
#endif
}

// Two channels through four sections in series, each section of each channel sample for sample
// what BiquadRun::process gives it. On x86 two registers hold the four sections, each a sample
// behind the one before; the first three samples fill that line section by section and the last
// three empty it.
inline void processStereoChainOfFour (const BiquadCoefficients (&coefficients)[4], BiquadRun* const (&leftStates)[4],
                                      BiquadRun* const (&rightStates)[4], float* left, float* right,
                                      int numSamples) noexcept
{
#if MIVORA_SIMD_X86
    if (numSamples < 4)
#endif
    {
        processStereoCascade (coefficients[0], *leftStates[0], *rightStates[0], coefficients[1], *leftStates[1],
                              *rightStates[1], left, right, numSamples);
        processStereoCascade (coefficients[2], *leftStates[2], *rightStates[2], coefficients[3], *leftStates[3],
                              *rightStates[3], left, right, numSamples);
        return;
    }
#if MIVORA_SIMD_X86
    const StereoBiquadCoefficients k0 (coefficients[0]), k1 (coefficients[1]), k2 (coefficients[2]),
        k3 (coefficients[3]);
    StereoBiquadRun r0 (*leftStates[0], *rightStates[0]), r1 (*leftStates[1], *rightStates[1]),
        r2 (*leftStates[2], *rightStates[2]), r3 (*leftStates[3], *rightStates[3]);
    const auto in = [left, right] (int n) { return StereoSample::load (left + n, right + n); };
    const auto out = [left, right] (int n, StereoSample y) { y.store (left + n, right + n); };
    const auto pair = [] (StereoSample low, StereoSample high) { return _mm_movelh_ps (low.v, high.v); };
    const auto upper = [] (__m128 v) { return StereoSample{_mm_movehl_ps (v, v)}; };

    // Section k takes sample n at step n + k.
    const auto first0 = r0.processSample (k0, in (0)), first1 = r0.processSample (k0, in (1)),
               first2 = r0.processSample (k0, in (2));
    const auto second0 = r1.processSample (k1, first0), second1 = r1.processSample (k1, first1);
    const auto third0 = r2.processSample (k2, second0);

    const __m128 ab0 = pair (k0.b0, k1.b0), ab1 = pair (k0.b1, k1.b1), ab2 = pair (k0.b2, k1.b2),
                 aa1 = pair (k0.a1, k1.a1), aa2 = pair (k0.a2, k1.a2);
    const __m128 bb0 = pair (k2.b0, k3.b0), bb1 = pair (k2.b1, k3.b1), bb2 = pair (k2.b2, k3.b2),
                 ba1 = pair (k2.a1, k3.a1), ba2 = pair (k2.a2, k3.a2);
    __m128 as1 = pair (r0.s1, r1.s1), as2 = pair (r0.s2, r1.s2);
    __m128 bs1 = pair (r2.s1, r3.s1), bs2 = pair (r2.s2, r3.s2);
    // The lower register's outputs (sections 0 and 1) and the upper's (2 and 3) at the last step.
    __m128 ay = pair (first2, second1), by = pair (third0, third0);
    for (int n = 3; n < numSamples; ++n)
    {
        const __m128 ax = _mm_movelh_ps (in (n).v, ay);
        const __m128 bx = _mm_shuffle_ps (ay, by, _MM_SHUFFLE (1, 0, 3, 2));
        ay = _mm_add_ps (_mm_mul_ps (ab0, ax), as1);
        as1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (ab1, ax), _mm_mul_ps (aa1, ay)), as2);
        as2 = _mm_sub_ps (_mm_mul_ps (ab2, ax), _mm_mul_ps (aa2, ay));
        by = _mm_add_ps (_mm_mul_ps (bb0, bx), bs1);
        bs1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (bb1, bx), _mm_mul_ps (ba1, by)), bs2);
        bs2 = _mm_sub_ps (_mm_mul_ps (bb2, bx), _mm_mul_ps (ba2, by));
        out (n - 3, upper (by));
    }
    r0.s1 = StereoSample{as1};
    r0.s2 = StereoSample{as2};
    r1.s1 = upper (as1);
    r1.s2 = upper (as2);
    r2.s1 = StereoSample{bs1};
    r2.s2 = StereoSample{bs2};
    r3.s1 = upper (bs1);
    r3.s2 = upper (bs2);

    const int n = numSamples;
    out (n - 3, r3.processSample (k3, StereoSample{by}));
    const auto secondLast = r1.processSample (k1, StereoSample{ay});
    out (n - 2, r3.processSample (k3, r2.processSample (k2, upper (ay))));
    out (n - 1, r3.processSample (k3, r2.processSample (k2, secondLast)));

    r0.storeTo (*leftStates[0], *rightStates[0]);
    r1.storeTo (*leftStates[1], *rightStates[1]);
    r2.storeTo (*leftStates[2], *rightStates[2]);
    r3.storeTo (*leftStates[3], *rightStates[3]);
#endif
}
} // namespace dsp
