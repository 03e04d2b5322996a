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

// 20·log10 (x) for four positive finite values; anything else gives a meaningless number that
// callers mask out.
inline Float4 decibels4 (Float4 x) noexcept
{
    Int4 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    Int4 exponent = ((bits >> 23) & 0xff) - 127;
    const Int4 mantissaBits = (bits & 0x007fffff) | 0x3f800000;
    Float4 m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    // Mantissa into [1/√2, √2), where the series converges fastest.
    const Int4 high = m > Float4{1.41421356f, 1.41421356f, 1.41421356f, 1.41421356f};
    const Float4 halved = m * 0.5f;
    Int4 mInt, halvedInt;
    std::memcpy (&mInt, &m, sizeof (mInt));
    std::memcpy (&halvedInt, &halved, sizeof (halvedInt));
    const Int4 chosen = (halvedInt & high) | (mInt & ~high);
    std::memcpy (&m, &chosen, sizeof (m));
    exponent -= high; // a true mask is -1

    // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172: five terms reach 1e-9.
    const Float4 s = (m - 1.0f) / (m + 1.0f);
    const Float4 s2 = s * s;
    Float4 series = s2 * (1.0f / 9.0f) + 1.0f / 7.0f;
    series = series * s2 + 1.0f / 5.0f;
    series = series * s2 + 1.0f / 3.0f;
    series = series * s2 + 1.0f;
    const Float4 lnM = 2.0f * s * series;

    // 20·log10 (2) in two parts, the first short enough that its product with the exponent is
    // exact, so the level keeps the precision of a float near full scale and far below it.
    const Float4 e = __builtin_convertvector(exponent, Float4);
    return e * 6.0205078125f + (e * 0.0000921007796f + lnM * 8.68588964f); // 20 / ln 10
}

// max (20·log10 (peak), -100), and -100 for a peak of zero: peak a finite magnitude.
inline Float4 peakDb4 (Float4 peak) noexcept
{
    const Float4 floor = {-100.0f, -100.0f, -100.0f, -100.0f};
    const Float4 db = decibels4 (peak);
    const Int4 audible = (peak > 0.0f) & (db > floor);
    Int4 dbInt, floorInt;
    std::memcpy (&dbInt, &db, sizeof (dbInt));
    std::memcpy (&floorInt, &floor, sizeof (floorInt));
    const Int4 chosen = (dbInt & audible) | (floorInt & ~audible);
    Float4 result;
    std::memcpy (&result, &chosen, sizeof (result));
    return result;
}

// The same for one peak (the same arithmetic, so a sample gets the same level either way).
inline float peakDb (float peak) noexcept
{
    return peakDb4 (Float4{peak, peak, peak, peak})[0];
}

// peakDb of four stereo pairs, the peak being the larger magnitude of each pair.
inline Float4 stereoPeakDb4 (Float4 l, Float4 r) noexcept
{
    Int4 lInt, rInt;
    std::memcpy (&lInt, &l, sizeof (lInt));
    std::memcpy (&rInt, &r, sizeof (rInt));
    lInt &= 0x7fffffff;
    rInt &= 0x7fffffff;
    // For magnitudes the integer order is the float order.
    const Int4 larger = lInt > rInt;
    const Int4 peakInt = (lInt & larger) | (rInt & ~larger);
    Float4 peak;
    std::memcpy (&peak, &peakInt, sizeof (peak));
    return peakDb4 (peak);
}

// levels[i] = peakDb (max (|left[i]|, |right[i]|)) for finite samples.
inline void stereoPeakLevelsDb (const float* left, const float* right, float* levels, int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Float4 l, r;
        std::memcpy (&l, left + i, sizeof (l));
        std::memcpy (&r, right + i, sizeof (r));
        const Float4 db = stereoPeakDb4 (l, r);
        std::memcpy (levels + i, &db, sizeof (db));
    }
    if (i < numSamples)
    {
        Float4 l = {}, r = {};
        for (int k = 0; i + k < numSamples; ++k)
        {
            l[k] = left[i + k];
            r[k] = right[i + k];
        }
        const Float4 db = stereoPeakDb4 (l, r);
        for (int k = 0; i + k < numSamples; ++k)
            levels[i + k] = db[k];
    }
}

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
