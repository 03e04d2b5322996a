#pragma once

#include "dsp/blocks/DspUtils.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace dsp
{
// 10^exponent as std::pow (10.0f, exponent) gives it, without the call where the answer is
// exactly 1. Below 2^-30 the true value lies within 2.2e-9 of 1, and powf's error bound (under
// 0.82 ulp) leaves no neighbouring float it could return instead; gain followers spend long
// stretches settling there.
inline float powTenOrOne (float exponent) noexcept
{
    return std::abs (exponent) < 0x1p-30f ? 1.0f : std::pow (10.0f, exponent);
}

// True when both samples hold the same bits, so a pure per-sample function gives both the
// same answer (a mono source on two channels).
inline bool sameBits (float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// gainToDb of a detector's peak, remembered for the next detector in line: a gate that passes a
// sample unchanged hands the compressor the same peak, and the answer is the same to the bit.
struct PeakLevelMemo
{
    float peak = std::numeric_limits<float>::quiet_NaN(); // NaN matches nothing
    float levelDb = -100.0f;

    float operator() (float newPeak) noexcept
    {
        if (!(newPeak == peak))
        {
            peak = newPeak;
            levelDb = gainToDb (newPeak);
        }
        return levelDb;
    }
};
} // namespace dsp
