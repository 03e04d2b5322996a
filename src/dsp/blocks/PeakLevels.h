#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dsp
{
// Peak levels in dB for a follower that runs at every sample, four at a time. The logarithm is
// taken from the exponent and an atanh series on the mantissa (within about 1e-5 dB of
// 20·log10): a follower in dB cannot hear the difference, and the library's log10f per sample
// cost more than the rest of the limiter.
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));

// 20·log10 (x) for positive finite values, a lane each (four or eight); anything else gives a
// meaningless number that callers mask out. Every lane does the same float operations whatever
// the width, so a value gets the same level in either. (Vectors go by reference: passing eight
// lanes by value would tie the code to one vector ABI.)
template <typename Floats, typename Ints>
inline __attribute__ ((always_inline)) void decibelsOf (const Floats& x, Floats& result) noexcept
{
    Ints bits;
    std::memcpy (&bits, &x, sizeof (bits));
    Ints exponent = ((bits >> 23) & 0xff) - 127;
    const Ints mantissaBits = (bits & 0x007fffff) | 0x3f800000;
    Floats m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    // Mantissa into [1/√2, √2), where the series converges fastest.
    const Ints high = m > 1.41421356f;
    const Floats halved = m * 0.5f;
    Ints mInt, halvedInt;
    std::memcpy (&mInt, &m, sizeof (mInt));
    std::memcpy (&halvedInt, &halved, sizeof (halvedInt));
    const Ints chosen = (halvedInt & high) | (mInt & ~high);
    std::memcpy (&m, &chosen, sizeof (m));
    exponent -= high; // a true mask is -1

    // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172: five terms reach 1e-9.
    const Floats s = (m - 1.0f) / (m + 1.0f);
    const Floats s2 = s * s;
    Floats series = s2 * (1.0f / 9.0f) + 1.0f / 7.0f;
    series = series * s2 + 1.0f / 5.0f;
    series = series * s2 + 1.0f / 3.0f;
    series = series * s2 + 1.0f;
    const Floats lnM = 2.0f * s * series;

    // 20·log10 (2) in two parts, the first short enough that its product with the exponent is
    // exact, so the level keeps the precision of a float near full scale and far below it.
    const Floats e = __builtin_convertvector (exponent, Floats);
    result = e * 6.0205078125f + (e * 0.0000921007796f + lnM * 8.68588964f); // 20 / ln 10
}

// max (20·log10 (peak), -100), and -100 for a peak of zero: peak a finite magnitude.
template <typename Floats, typename Ints>
inline __attribute__ ((always_inline)) void peakDbOf (const Floats& peak, Floats& result) noexcept
{
    const Floats floor = Floats{} - 100.0f;
    Floats db;
    decibelsOf<Floats, Ints> (peak, db);
    const Ints audible = (peak > 0.0f) & (db > floor);
    Ints dbInt, floorInt;
    std::memcpy (&dbInt, &db, sizeof (dbInt));
    std::memcpy (&floorInt, &floor, sizeof (floorInt));
    const Ints chosen = (dbInt & audible) | (floorInt & ~audible);
    std::memcpy (&result, &chosen, sizeof (result));
}

// peakDbOf of stereo pairs, the peak being the larger magnitude of each pair.
template <typename Floats, typename Ints>
inline __attribute__ ((always_inline)) void stereoPeakDbOf (const Floats& l, const Floats& r, Floats& result) noexcept
{
    Ints lInt, rInt;
    std::memcpy (&lInt, &l, sizeof (lInt));
    std::memcpy (&rInt, &r, sizeof (rInt));
    lInt &= 0x7fffffff;
    rInt &= 0x7fffffff;
    // For magnitudes the integer order is the float order.
    const Ints larger = lInt > rInt;
    const Ints peakInt = (lInt & larger) | (rInt & ~larger);
    Floats peak;
    std::memcpy (&peak, &peakInt, sizeof (peak));
    peakDbOf<Floats, Ints> (peak, result);
}

inline Float4 peakDb4 (Float4 peak) noexcept
{
    Float4 result;
    peakDbOf<Float4, Int4> (peak, result);
    return result;
}

// The same for one peak (the same arithmetic, so a sample gets the same level either way).
inline float peakDb (float peak) noexcept
{
    return peakDb4 (Float4{peak, peak, peak, peak})[0];
}

// levels[i] = peakDb (max (|left[i]|, |right[i]|)) for finite samples; eight at a time where the
// processor has AVX2.
void stereoPeakLevelsDb (const float* left, const float* right, float* levels, int numSamples) noexcept;

// The largest magnitude among the samples (a NaN counts as larger than any number). Compared as
// integers: for magnitudes their order is the floats' order, and integer lanes take a maximum
// four at a time where float ones would not; two sets of lanes, so one comparison need not wait
// for the last.
inline float peakMagnitude (const float* samples, int numSamples) noexcept
{
    using Lanes = std::int32_t __attribute__ ((vector_size (16)));
    Lanes first = {}, second = {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        Lanes a, b;
        std::memcpy (&a, samples + i, sizeof (a));
        std::memcpy (&b, samples + i + 4, sizeof (b));
        a &= 0x7fffffff;
        b &= 0x7fffffff;
        first = a > first ? a : first;
        second = b > second ? b : second;
    }
    std::int32_t largest = 0;
    for (; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        largest = std::max (largest, bits & 0x7fffffff);
    }
    for (int k = 0; k < 4; ++k)
        largest = std::max ({largest, first[k], second[k]});
    float peak;
    std::memcpy (&peak, &largest, sizeof (peak));
    return peak;
}
} // namespace dsp
