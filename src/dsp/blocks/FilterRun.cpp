/*
 * Runs a left and a right channel through two or four second-order sections in series. Each
 * section of each channel gets, sample for sample, what BiquadRun::process would give it. On x86
 * each later section works one sample behind the section before it, so a four-lane register can
 * step two sections of both channels in one instruction. A short prologue of single-section steps
 * fills this pipeline, and an epilogue empties it. The BiquadRun states are written back at the
 * end. Without SIMD there is a plain per-sample loop, and the four-section chain runs as two
 * cascades.
 */
#include "dsp/blocks/FilterRun.h"

// The cascades are built for AVX2 as well, chosen when the program loads: the same lane
// arithmetic without the register copies the two-operand SSE forms need (and no fused
// multiply-add, which AVX2 alone does not bring).
namespace dsp
{
// The first sample meets the first section alone, the last the second.
MIVORA_TARGET_CLONES_AVX2 void processStereoCascade (const BiquadCoefficients& firstCoefficients, BiquadRun& firstLeft,
                                                     BiquadRun& firstRight,
                                                     const BiquadCoefficients& secondCoefficients,
                                                     BiquadRun& secondLeft, BiquadRun& secondRight, float* left,
                                                     float* right, int numSamples) noexcept
{
    // Both branches use these, with each coefficient broadcast to both channels' lanes.
    const StereoBiquadCoefficients c1 (firstCoefficients), c2 (secondCoefficients);
#if MIVORA_SIMD_X86
    // An empty run leaves every state untouched; the prologue below always reads sample 0.
    if (numSamples <= 0)
        return;
    StereoBiquadRun first (firstLeft, firstRight);
    __m128 carried = first.processSample (c1, StereoSample::load (left, right)).v;
    // The first section's state must be written back here. The next lines gather all four states
    // into registers, and lanes 0 and 1 must start from the state after sample 0.
    first.storeTo (firstLeft, firstRight);

    // The lower lanes hold the first section's coefficients and the upper lanes the second's, the
    // same lane order as x.
    const __m128 b0 = _mm_movelh_ps (c1.b0.v, c2.b0.v), b1 = _mm_movelh_ps (c1.b1.v, c2.b1.v),
                 b2 = _mm_movelh_ps (c1.b2.v, c2.b2.v), a1 = _mm_movelh_ps (c1.a1.v, c2.a1.v),
                 a2 = _mm_movelh_ps (c1.a2.v, c2.a2.v);
    __m128 s1 = _mm_setr_ps (firstLeft.s1, firstRight.s1, secondLeft.s1, secondRight.s1);
    __m128 s2 = _mm_setr_ps (firstLeft.s2, firstRight.s2, secondLeft.s2, secondRight.s2);
    // Take numSamples = 3. At n = 1 the loop stores the second section's sample 0, and at n = 2
    // its sample 1. The epilogue stores sample 2. Each write lands one slot behind the read, so
    // working in place overwrites nothing still to be read.
    for (int n = 1; n < numSamples; ++n)
    {
        // Lanes 0 and 1 take sample n into the first section, lanes 2 and 3 the first
        // section's sample n - 1 into the second.
        const __m128 x = _mm_movelh_ps (StereoSample::load (left + n, right + n).v, carried);
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        // movehl brings the second section's lanes down to lanes 0 and 1 for the store.
        StereoSample{_mm_movehl_ps (y, y)}.store (left + n - 1, right + n - 1);
        carried = y;
    }
    // _mm_store_ps needs 16-byte alignment.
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
    // Epilogue: the last output of the first section, still in carried, goes through the second
    // section alone.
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

// The first three samples fill the line section by section and the last three empty it.
MIVORA_TARGET_CLONES_AVX2 void processStereoChainOfFour (const BiquadCoefficients (&coefficients)[4],
                                                         BiquadRun* const (&leftStates)[4],
                                                         BiquadRun* const (&rightStates)[4], float* left, float* right,
                                                         int numSamples) noexcept
{
#if MIVORA_SIMD_X86
    // The prologue reads samples 0 to 2, so a run of fewer than four samples goes through two
    // cascades instead. Without SIMD this block always runs.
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
    // The states sit in the same lane pairing as the coefficients.
    __m128 as1 = pair (r0.s1, r1.s1), as2 = pair (r0.s2, r1.s2);
    __m128 bs1 = pair (r2.s1, r3.s1), bs2 = pair (r2.s2, r3.s2);
    // The lower register's outputs (sections 0 and 1) and the upper's (2 and 3) at the last step.
    __m128 ay = pair (first2, second1), by = pair (third0, third0);
    for (int n = 3; n < numSamples; ++n)
    {
        const __m128 ax = _mm_movelh_ps (in (n).v, ay);
        // Section 2 gets the last ay's upper lanes, which are section 1's output for n - 2.
        // Section 3 gets the last by's lower lanes, section 2's output for n - 3. The upper lanes
        // of the first by are never read.
        const __m128 bx = _mm_shuffle_ps (ay, by, _MM_SHUFFLE (1, 0, 3, 2));
        ay = _mm_add_ps (_mm_mul_ps (ab0, ax), as1);
        as1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (ab1, ax), _mm_mul_ps (aa1, ay)), as2);
        as2 = _mm_sub_ps (_mm_mul_ps (ab2, ax), _mm_mul_ps (aa2, ay));
        by = _mm_add_ps (_mm_mul_ps (bb0, bx), bs1);
        bs1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (bb1, bx), _mm_mul_ps (ba1, by)), bs2);
        bs2 = _mm_sub_ps (_mm_mul_ps (bb2, bx), _mm_mul_ps (ba2, by));
        // Section 3 finishes sample n - 3, three slots behind the read at n.
        out (n - 3, upper (by));
    }
    // Only lanes 0 and 1 of each StereoSample reach storeTo, so the leftover upper halves do no
    // harm.
    r0.s1 = StereoSample{as1};
    r0.s2 = StereoSample{as2};
    r1.s1 = upper (as1);
    r1.s2 = upper (as2);
    r2.s1 = StereoSample{bs1};
    r2.s2 = StereoSample{bs2};
    r3.s1 = upper (bs1);
    r3.s2 = upper (bs2);

    const int n = numSamples;
    // At this point section 3 still owes samples n - 3 to n - 1, section 2 owes n - 2 and n - 1,
    // and section 1 owes n - 1. Sections 2 and 3 must take their samples in order, so these calls
    // keep that order.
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
