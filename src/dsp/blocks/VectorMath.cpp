#include "dsp/blocks/VectorMath.h"

#include "dsp/blocks/DspUtils.h"

#include "dsp/blocks/Simd.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>

namespace dsp
{
#if MIVORA_SIMD_X86
namespace
{
// Eight lanes: one AVX register, two SSE ones.
using Floats = float __attribute__ ((vector_size (32)));
using FloatBits = std::uint32_t __attribute__ ((vector_size (32)));
using Ints = std::int32_t __attribute__ ((vector_size (32)));

// Vectors go by reference throughout: passing 32-byte vectors by value would tie the code to
// one vector ABI.
template <typename To, typename From>
inline __attribute__ ((always_inline)) void copyBits (To& to, const From& from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    std::memcpy (&to, &from, sizeof (to));
}

// e^y - 1 for eight values of tanh's two ranges, y in [2, 44) and (-2, 0], step for step as the
// C library computes it in float (the classic float port of the BSD expm1), so that every value
// comes out with the library's own bits. Its branches become a choice per value: each value goes
// through every path, and the path the library would take gives the result. (Its k = 1 path,
// for y between 0.5 and 1.5 ln 2, never occurs in these ranges.)
inline __attribute__ ((always_inline)) void expm1ForTanh (const Floats& y, Floats& result) noexcept
{
    constexpr float ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f,
                    q4 = 4.0082177293e-06f, q5 = -2.0109921195e-07f;

    FloatBits yBits;
    copyBits (yBits, y);
    const FloatBits hy = yBits & 0x7fffffffu;
    const Ints negative = (Ints) (yBits >> 31) != 0;

    // Reduction by k·ln 2: k = ±1 between 0.5 and 1.5 ln 2, else the nearest whole k, and none
    // below 0.5 ln 2.
    const Ints nearOne = (Ints) (hy < 0x3f851592u);
    const Ints kOne = negative ? -1 : 1;
    const Ints kRounded = __builtin_convertvector (invLn2 * y + (negative ? -0.5f : 0.5f), Ints);
    const Ints reduced = (Ints) (hy > 0x3eb17218u);
    const Ints k = reduced ? (nearOne ? kOne : kRounded) : 0;
    const Floats kf = __builtin_convertvector (kRounded, Floats);
    const Floats hi = nearOne ? (negative ? y + ln2Hi : y - ln2Hi) : y - kf * ln2Hi;
    const Floats lo = nearOne ? (negative ? -ln2Lo : ln2Lo) : kf * ln2Lo;
    const Floats r = reduced ? hi - lo : y;
    const Floats c = reduced ? (hi - r) - lo : 0.0f;

    // The rational approximation on the reduced argument.
    const Floats hfx = 0.5f * r;
    const Floats hxs = r * hfx;
    const Floats r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const Floats t = 3.0f - r1 * hfx;
    Floats e = hxs * ((r1 - t) / (6.0f - r * t));
    const Floats unreduced = r - (r * e - hxs);
    e = (r * (e - c) - c) - hxs;
    const Floats kMinusOne = 0.5f * (r - e) - 0.5f;

    // 2^k · (1 + r - e) - 1, the subtraction of 1 placed where it loses nothing.
    const FloatBits exponentShift = (FloatBits) k << 23;
    FloatBits bits;
    copyBits (bits, 1.0f - (e - r));
    Floats scaled;
    copyBits (scaled, bits + exponentShift);
    const Floats negativeK = scaled - 1.0f;

    const FloatBits smallK = (FloatBits) (k < 0 ? 0 : k > 31 ? 31 : k);
    Floats oneLess;
    copyBits (oneLess, 0x3f800000u - (0x1000000u >> smallK));
    copyBits (bits, oneLess - (e - r));
    Floats middleK;
    copyBits (middleK, bits + exponentShift);

    Floats tiny;
    copyBits (tiny, (FloatBits) (0x7f - k) << 23);
    copyBits (bits, (r - (e + tiny)) + 1.0f);
    Floats largeK;
    copyBits (largeK, bits + exponentShift);

    const Floats byK = k == 0    ? unreduced
                       : k == -1 ? kMinusOne
                       : ((k <= -2) | (k > 56)) ? negativeK
                       : k < 23  ? middleK
                                 : largeK;
    result = hy < 0x33000000u ? y : byK;
}

// tanh as the C library computes it in float, from e^2|x| - 1.
inline __attribute__ ((always_inline)) void tanhOfEight (const Floats& x, Floats& result) noexcept
{
    FloatBits xBits;
    copyBits (xBits, x);
    const FloatBits ix = xBits & 0x7fffffffu;
    const Ints finite = (Ints) (ix < 0x41b00000u); // below 22: tanh there is not yet 1 in float
    Floats magnitude;
    copyBits (magnitude, ix);
    magnitude = finite ? magnitude : 0.0f;
    const Ints fromOne = (Ints) (ix >= 0x3f800000u);

    Floats t;
    expm1ForTanh (fromOne ? 2.0f * magnitude : -2.0f * magnitude, t);
    const Floats quotient = (fromOne ? 2.0f : -t) / (t + 2.0f);
    Floats z = fromOne ? 1.0f - quotient : quotient;
    z = ix < 0x24000000u ? magnitude * (1.0f + magnitude) : z;
    z = finite ? z : 1.0f;

    FloatBits zBits;
    copyBits (zBits, z);
    Floats withSign;
    copyBits (withSign, zBits | (xBits & 0x80000000u));
    result = ix > 0x7f800000u ? x + x : withSign; // NaN stays NaN
}

MIVORA_TARGET ("avx2") void tanhRunAvx2 (const float* x, float* y, int numValues) noexcept
{
    int i = 0;
    for (; i + 8 <= numValues; i += 8)
    {
        Floats v, result;
        std::memcpy (&v, x + i, sizeof (v));
        tanhOfEight (v, result);
        std::memcpy (y + i, &result, sizeof (result));
    }
    if (i < numValues)
    {
        Floats v = {}, result;
        for (int k = 0; i + k < numValues; ++k)
            v[k] = x[i + k];
        tanhOfEight (v, result);
        for (int k = 0; i + k < numValues; ++k)
            y[i + k] = result[k];
    }
}

// From here on every step is the one written: a product and a sum must not be fused where the
// library does not fuse them.
#pragma GCC optimize("fp-contract=off")

// The float logarithm's table: 1/c and ln c for sixteen intervals of [0.7, 1.4), then ln 2 and
// the polynomial for ln (1 + r).
alignas (32) constexpr double logInvC[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1};
alignas (32) constexpr double logC[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
    -0x1.6574f0ac07758p-3, -0x1.1aa2bc79c8100p-3, -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
    -0x1.252f438e10c1ep-5, 0x0.0p+0,              0x1.aa5aa5df25984p-5,  0x1.c5e53aa362eb4p-4,
    0x1.526e57720db08p-3,  0x1.bc2860d224770p-3,  0x1.1058bc8a07ee1p-2,  0x1.4043057b6ee09p-2};
constexpr double logLn2 = 0x1.62e42fefa39efp-1;
constexpr double logA0 = -0x1.00ea348b88334p-2, logA1 = 0x1.5575b0be00b6ap-2, logA2 = -0x1.ffffef20a4123p-2;

// The float log10 forms log10 (2^y·x) from ln x in float, with log10 2 in two parts.
constexpr float log10TwoHi = 0x1.3441p-2f, log10TwoLo = 0x1.a84fb6p-21f, invLn10 = 0x1.bcb7b2p-2f;

// 2^(i/32) for the float exponential, each with i << 47 taken off its bits, then its
// polynomial and the shift that rounds to 1/32.
alignas (32) constexpr std::uint64_t exp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
constexpr double exp2Shift = 0x1.8p+47;
constexpr double exp2C0 = 0x1.c6af84b912394p-5, exp2C1 = 0x1.ebfce50fac4f3p-3, exp2C2 = 0x1.62e42ff0c52d6p-1;

// log2 10 as pow forms it for its base: 10 = 2^3 · 1.25, 1.25 in the table's fourteenth interval,
// and a polynomial of degree five for log2 (1 + r).
MIVORA_TARGET ("fma") double powLog2OfTen() noexcept
{
    constexpr double invC = 0x1.9c2d163a1aa2dp-1, log2C = 0x1.40645f0c6651cp-2;
    constexpr double a0 = 0x1.27616c9496e0bp-2, a1 = -0x1.71969a075c67ap-2, a2 = 0x1.ec70a6ca7baddp-2,
                     a3 = -0x1.7154748bef6c8p-1, a4 = 0x1.71547652ab82bp+0;
    const double r = std::fma (1.25, invC, -1.0);
    const double y0 = 3.0 + log2C;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p = std::fma (r2, std::fma (r, a2, a3), std::fma (r, a4, y0));
    return std::fma (std::fma (r, a0, a1), r4, p);
}

// Four floats' doubles in, four floats out, each rounded once as the library rounds its result.
MIVORA_TARGET ("avx2,fma") inline __m128 logOfFour (__m128i hx) noexcept
{
    const __m128i tmp = _mm_sub_epi32 (hx, _mm_set1_epi32 (0x3f330000));
    const __m128i index = _mm_and_si128 (_mm_srli_epi32 (tmp, 19), _mm_set1_epi32 (15));
    const __m128i top = _mm_and_si128 (tmp, _mm_set1_epi32 ((int)0xff800000u));
    const __m256d k = _mm256_cvtepi32_pd (_mm_srai_epi32 (top, 23));
    const __m256d z = _mm256_cvtps_pd (_mm_castsi128_ps (_mm_sub_epi32 (hx, top)));
    const __m256d invC = _mm256_i32gather_pd (logInvC, index, 8);
    const __m256d logc = _mm256_i32gather_pd (logC, index, 8);

    const __m256d r = _mm256_fmadd_pd (z, invC, _mm256_set1_pd (-1.0));
    const __m256d y0 = _mm256_fmadd_pd (k, _mm256_set1_pd (logLn2), logc);
    __m256d y = _mm256_fmadd_pd (r, _mm256_set1_pd (logA1), _mm256_set1_pd (logA2));
    const __m256d r2 = _mm256_mul_pd (r, r);
    y = _mm256_fmadd_pd (r2, _mm256_set1_pd (logA0), y);
    const __m128 result = _mm256_cvtpd_ps (_mm256_fmadd_pd (r2, y, _mm256_add_pd (r, y0)));
    // ln 1 is +0 in every rounding mode.
    return _mm_andnot_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (hx, _mm_set1_epi32 (0x3f800000))), result);
}

MIVORA_TARGET ("avx2,fma") inline __m256 gainToDbOfEight (__m256 gain) noexcept
{
    const __m256i bits = _mm256_castps_si256 (gain);
    const __m256i exponent = _mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127));
    // Under 1 the mantissa goes into [0.5, 1) and the exponent up by one.
    const __m256i below = _mm256_srli_epi32 (exponent, 31);
    const __m256i hx = _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)),
                                        _mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_set1_epi32 (0x7f), below), 23));
    const __m256 y = _mm256_cvtepi32_ps (_mm256_add_epi32 (exponent, below));
    const __m256 lnX =
        _mm256_set_m128 (logOfFour (_mm256_extracti128_si256 (hx, 1)), logOfFour (_mm256_castsi256_si128 (hx)));

    const __m256 log10 =
        _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (lnX, _mm256_set1_ps (invLn10)),
                                      _mm256_mul_ps (y, _mm256_set1_ps (log10TwoLo))),
                       _mm256_mul_ps (y, _mm256_set1_ps (log10TwoHi)));
    const __m256 floor = _mm256_set1_ps (-100.0f);
    const __m256 db = _mm256_max_ps (_mm256_mul_ps (_mm256_set1_ps (20.0f), log10), floor);

    // The floor at and below 1e-5 (and for a NaN); infinity stays infinite.
    const __m256 infinity = _mm256_set1_ps (std::numeric_limits<float>::infinity());
    const __m256 audible = _mm256_and_ps (_mm256_cmp_ps (gain, _mm256_set1_ps (1.0e-5f), _CMP_GT_OQ),
                                          _mm256_cmp_ps (gain, infinity, _CMP_LT_OQ));
    const __m256 elsewhere = _mm256_blendv_ps (floor, infinity, _mm256_cmp_ps (gain, infinity, _CMP_EQ_OQ));
    return _mm256_blendv_ps (elsewhere, db, audible);
}

// 10^x for x in ±30, not zero: log2 10 times x, then 2^(that) from the table.
MIVORA_TARGET ("avx2,fma") inline __m128 powTenOfFour (__m128 x, __m256d logTen) noexcept
{
    const __m256d shift = _mm256_set1_pd (exp2Shift);
    const __m256d power = _mm256_mul_pd (_mm256_cvtps_pd (x), logTen);
    __m256d kd = _mm256_add_pd (power, shift);
    const __m256i ki = _mm256_castpd_si256 (kd);
    kd = _mm256_sub_pd (kd, shift);
    const __m256d r = _mm256_sub_pd (power, kd);
    const __m256i entry = _mm256_i64gather_epi64 ((const long long*)exp2Table,
                                                  _mm256_and_si256 (ki, _mm256_set1_epi64x (31)), 8);
    const __m256d scale = _mm256_castsi256_pd (_mm256_add_epi64 (entry, _mm256_slli_epi64 (ki, 47)));

    const __m256d z = _mm256_fmadd_pd (r, _mm256_set1_pd (exp2C0), _mm256_set1_pd (exp2C1));
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d y = _mm256_fmadd_pd (r, _mm256_set1_pd (exp2C2), _mm256_set1_pd (1.0));
    y = _mm256_fmadd_pd (z, r2, y);
    return _mm256_cvtpd_ps (_mm256_mul_pd (y, scale));
}

const double logTenForPow = simd::hasAvx2AndFma() ? powLog2OfTen() : 0.0;

MIVORA_TARGET ("avx2,fma") inline __m256 powTenOfEight (__m256 x, bool& needsLibrary) noexcept
{
    const __m256d logTen = _mm256_set1_pd (logTenForPow);
    const __m256 result = _mm256_set_m128 (powTenOfFour (_mm256_extractf128_ps (x, 1), logTen),
                                           powTenOfFour (_mm256_castps256_ps128 (x), logTen));
    const __m256 magnitude = _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    const __m256 zero = _mm256_cmp_ps (magnitude, _mm256_setzero_ps(), _CMP_EQ_OQ);
    needsLibrary = _mm256_movemask_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (30.0f), _CMP_NLE_UQ)) != 0;
    return _mm256_blendv_ps (result, _mm256_set1_ps (1.0f), zero);
}

MIVORA_TARGET ("avx2,fma") void gainToDbRunAvx2 (const float* gains, float* levelsDb,
                                                             int numValues) noexcept
{
    int i = 0;
    for (; i + 8 <= numValues; i += 8)
        _mm256_storeu_ps (levelsDb + i, gainToDbOfEight (_mm256_loadu_ps (gains + i)));
    if (i < numValues)
    {
        alignas (32) float lanes[8] = {};
        for (int k = 0; i + k < numValues; ++k)
            lanes[k] = gains[i + k];
        _mm256_store_ps (lanes, gainToDbOfEight (_mm256_load_ps (lanes)));
        for (int k = 0; i + k < numValues; ++k)
            levelsDb[i + k] = lanes[k];
    }
}

MIVORA_TARGET ("avx2,fma") void powTenRunAvx2 (const float* x, float* y, int numValues) noexcept
{
    alignas (32) float in[8], out[8];
    for (int i = 0; i < numValues; i += 8)
    {
        const int count = std::min (8, numValues - i);
        __m256 v;
        if (count == 8)
        {
            v = _mm256_loadu_ps (x + i);
        }
        else
        {
            for (int k = 0; k < 8; ++k)
                in[k] = k < count ? x[i + k] : 0.0f;
            v = _mm256_load_ps (in);
        }
        bool needsLibrary = false;
        const __m256 result = powTenOfEight (v, needsLibrary);
        if (count == 8 && !needsLibrary)
        {
            _mm256_storeu_ps (y + i, result);
            continue;
        }
        // Beyond ±30 (and for a NaN) the library's own edge cases take over.
        _mm256_store_ps (in, v);
        _mm256_store_ps (out, result);
        for (int k = 0; k < count; ++k)
            y[i + k] = std::abs (in[k]) <= 30.0f ? out[k] : std::pow (10.0f, in[k]);
    }
}
} // namespace
#endif

void tanhRun (const float* x, float* y, int numValues) noexcept
{
#if MIVORA_SIMD_X86
    // Without AVX2 the eight lanes cost more than the library's own calls.
    if (simd::hasAvx2())
    {
        tanhRunAvx2 (x, y, numValues);
        return;
    }
#endif
    for (int i = 0; i < numValues; ++i)
        y[i] = std::tanh (x[i]);
}

float tanhOf (float x) noexcept
{
    tanhRun (&x, &x, 1);
    return x;
}

void gainToDbRun (const float* gains, float* levelsDb, int numValues) noexcept
{
#if MIVORA_SIMD_X86
    if (simd::hasAvx2AndFma())
    {
        gainToDbRunAvx2 (gains, levelsDb, numValues);
        return;
    }
#endif
    for (int i = 0; i < numValues; ++i)
        levelsDb[i] = gainToDb (gains[i]);
}

void powTenRun (const float* exponents, float* values, int numValues) noexcept
{
#if MIVORA_SIMD_X86
    if (simd::hasAvx2AndFma())
    {
        powTenRunAvx2 (exponents, values, numValues);
        return;
    }
#endif
    for (int i = 0; i < numValues; ++i)
        values[i] = std::pow (10.0f, exponents[i]);
}
} // namespace dsp
