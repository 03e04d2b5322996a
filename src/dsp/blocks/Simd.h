#pragma once

// The one place that knows the processor's vector units. The x86 paths (SSE, AVX2, FMA) are built
// where the compiler targets x86-64 and the build has not switched them off (MIVORA_NO_SIMD, the
// CMake option MIVORA_SIMD=OFF); everywhere else every module takes its scalar path, which gives
// the same results. Code outside this header asks MIVORA_SIMD_X86 and the feature checks below,
// never the compiler or the processor directly.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(MIVORA_NO_SIMD)
 #define MIVORA_SIMD_X86 1
 #include <immintrin.h>
 // Compiles one function for the named x86 extensions; call it only where they are present.
 #define MIVORA_TARGET(features) __attribute__ ((target (features)))
 // Compiles one function for AVX2 and for the baseline, chosen when the program loads. Both give
 // the same bits (AVX2 alone brings no fused multiply-add); the AVX2 one's three-operand forms
 // spare the register copies of a serial filter loop.
 // (ThreadSanitizer cannot start under the loader's resolver, so its builds take the baseline.)
 #if defined(__SANITIZE_THREAD__)
  #define MIVORA_TARGET_CLONES_AVX2
 #else
  #define MIVORA_TARGET_CLONES_AVX2 __attribute__ ((target_clones ("avx2", "default")))
 #endif
#else
 #define MIVORA_SIMD_X86 0
 #define MIVORA_TARGET_CLONES_AVX2
#endif

namespace dsp::simd
{
// Four floats side by side: one SSE register on x86, four plain floats elsewhere. Lane-wise SSE
// arithmetic rounds exactly as the scalar instructions do, so both give the same bits.
struct Float4
{
#if MIVORA_SIMD_X86
    __m128 v;

    static Float4 of (float a, float b, float c, float d) noexcept { return {_mm_setr_ps (a, b, c, d)}; }
    static Float4 zero() noexcept { return {_mm_setzero_ps()}; }
    static Float4 all (float x) noexcept { return {_mm_set1_ps (x)}; }
    static Float4 load (const float* in) noexcept { return {_mm_loadu_ps (in)}; }
    friend Float4 operator+ (Float4 x, Float4 y) noexcept { return {_mm_add_ps (x.v, y.v)}; }
    friend Float4 operator- (Float4 x, Float4 y) noexcept { return {_mm_sub_ps (x.v, y.v)}; }
    friend Float4 operator* (Float4 x, Float4 y) noexcept { return {_mm_mul_ps (x.v, y.v)}; }
    // Lanes 0 and 1 of x, 2 and 3 of y.
    static Float4 lowOfHighOf (Float4 x, Float4 y) noexcept { return {_mm_shuffle_ps (x.v, y.v, _MM_SHUFFLE (3, 2, 1, 0))}; }
    // Each lane within `limit` of zero becomes zero.
    Float4 snappedToZero (float limit) const noexcept
    {
        return {_mm_and_ps (v, _mm_or_ps (_mm_cmplt_ps (v, _mm_set1_ps (-limit)), _mm_cmpgt_ps (v, _mm_set1_ps (limit))))};
    }
    void storeTo (float* out) const noexcept { _mm_storeu_ps (out, v); }
    // {a[0], b[0], a[1], b[1]}: two samples of two channels, taken in pairs.
    static Float4 loadPairs (const float* a, const float* b) noexcept
    {
        return {_mm_unpacklo_ps (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (a)),
                                 _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (b)))};
    }
    // The other way: a[0], b[0], a[1], b[1] from the lanes in order.
    void storePairs (float* a, float* b) const noexcept
    {
        const __m128 t = _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storel_pi (reinterpret_cast<__m64*> (a), t);
        _mm_storeh_pi (reinterpret_cast<__m64*> (b), t);
    }
#else
    float v[4];

    static Float4 of (float a, float b, float c, float d) noexcept { return {{a, b, c, d}}; }
    static Float4 zero() noexcept { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
    static Float4 all (float x) noexcept { return {{x, x, x, x}}; }
    static Float4 load (const float* in) noexcept { return {{in[0], in[1], in[2], in[3]}}; }
    friend Float4 operator+ (Float4 x, Float4 y) noexcept { return {{x.v[0] + y.v[0], x.v[1] + y.v[1], x.v[2] + y.v[2], x.v[3] + y.v[3]}}; }
    friend Float4 operator- (Float4 x, Float4 y) noexcept { return {{x.v[0] - y.v[0], x.v[1] - y.v[1], x.v[2] - y.v[2], x.v[3] - y.v[3]}}; }
    friend Float4 operator* (Float4 x, Float4 y) noexcept { return {{x.v[0] * y.v[0], x.v[1] * y.v[1], x.v[2] * y.v[2], x.v[3] * y.v[3]}}; }
    static Float4 lowOfHighOf (Float4 x, Float4 y) noexcept { return {{x.v[0], x.v[1], y.v[2], y.v[3]}}; }
    Float4 snappedToZero (float limit) const noexcept
    {
        Float4 result = *this;
        for (auto& lane : result.v)
            if (! (lane < -limit || lane > limit))
                lane = 0.0f;
        return result;
    }
    void storeTo (float* out) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            out[i] = v[i];
    }
    static Float4 loadPairs (const float* a, const float* b) noexcept { return {{a[0], b[0], a[1], b[1]}}; }
    void storePairs (float* a, float* b) const noexcept
    {
        a[0] = v[0];
        b[0] = v[1];
        a[1] = v[2];
        b[1] = v[3];
    }
#endif
};

// Whether this processor has AVX2, and AVX2 with FMA: asked of the processor once per process.
// Always false where the x86 paths are not built.
bool hasAvx2() noexcept;
bool hasAvx2AndFma() noexcept;
} // namespace dsp::simd
