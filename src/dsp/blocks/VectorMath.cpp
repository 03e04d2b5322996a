#include "dsp/blocks/VectorMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dsp
{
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

__attribute__ ((target ("avx2"))) void tanhRunAvx2 (const float* x, float* y, int numValues) noexcept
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

const bool hasAvx2 = __builtin_cpu_supports ("avx2");
} // namespace

void tanhRun (const float* x, float* y, int numValues) noexcept
{
    // Without AVX2 the eight lanes cost more than the library's own calls.
    if (hasAvx2)
        tanhRunAvx2 (x, y, numValues);
    else
        for (int i = 0; i < numValues; ++i)
            y[i] = std::tanh (x[i]);
}

float tanhOf (float x) noexcept
{
    tanhRun (&x, &x, 1);
    return x;
}
} // namespace dsp
