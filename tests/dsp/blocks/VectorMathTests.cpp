#include <gtest/gtest.h>

#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/blocks/VectorMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

bool sameResult (float a, float b)
{
    return dsp::sameBits (a, b) || (std::isnan (a) && std::isnan (b));
}
} // namespace

// The shaper's tanh must give the library's bits, not merely close ones: a last-bit change moves
// a pitch detector's choices further down the chain, and with them whole renders. Every path of
// the library's computation is met: below 2^-55, the three reductions under 1, the three above
// it, 22 and beyond, and the specials.
TEST (VectorMath, TanhMatchesTheLibraryBitForBit)
{
    std::vector<float> x = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(),
                            0x1p-55f,
                            0.17328679f,
                            0.5198604f,
                            1.0f,
                            22.0f,
                            1.0e30f};
    // Every 61st float from 2^-60 to 32, both signs: about two million values.
    for (std::uint32_t bits = 0x21800000u; bits < 0x42000000u; bits += 61)
    {
        x.push_back (fromBits (bits));
        x.push_back (-fromBits (bits));
    }

    std::vector<float> y (x.size());
    dsp::tanhRun (x.data(), y.data(), (int)x.size());
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (!sameResult (y[i], std::tanh (x[i])) && ++wrong < 10)
            ADD_FAILURE() << "tanh (" << x[i] << ") gave " << y[i] << ", the library " << std::tanh (x[i]);
    EXPECT_EQ (wrong, 0);

    // Runs of any length and in place, and a single value, give the same bits.
    for (int length = 1; length <= 19; ++length)
    {
        std::vector<float> run (x.begin() + 1000, x.begin() + 1000 + length);
        dsp::tanhRun (run.data(), run.data(), length);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_TRUE (sameResult (run[(size_t)i], y[1000 + (size_t)i])) << length << " " << i;
            ASSERT_TRUE (sameResult (dsp::tanhOf (x[1000 + (size_t)i]), y[1000 + (size_t)i])) << i;
        }
    }
}

// The followers' levels and gains must give the library's bits too: a level one bit off moves
// a gate's envelope and with it the render. Every float from 1e-6 to 1e6 in steps of a few bits,
// the binade edges, 1 itself, and the floor's and the specials' answers.
TEST (VectorMath, GainToDbMatchesTheLibraryBitForBit)
{
    std::vector<float> x = {0.0f,     -0.0f,  1.0f,    0.5f,  2.0f,   1.0e-5f,  std::nextafter (1.0e-5f, 1.0f),
                            -1.0f,    1.0e-6f, 1.0e30f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()};
    for (std::uint32_t bits = 0x358637bdu; bits < 0x49742400u; bits += 127)
        x.push_back (fromBits (bits));

    std::vector<float> y (x.size());
    dsp::gainToDbRun (x.data(), y.data(), (int)x.size());
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (!sameResult (y[i], dsp::gainToDb (x[i])) && ++wrong < 10)
            ADD_FAILURE() << "gainToDb (" << x[i] << ") gave " << y[i] << ", the library " << dsp::gainToDb (x[i]);
    EXPECT_EQ (wrong, 0);

    for (int length = 1; length <= 19; ++length)
    {
        std::vector<float> run (x.begin() + 3, x.begin() + 3 + length);
        dsp::gainToDbRun (run.data(), run.data(), length);
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (sameResult (run[(size_t)i], y[3 + (size_t)i])) << length << " " << i;
    }
}

// Gains from dB: every float exponent from -6 to 6 in steps of a hundred-odd bits (the followers' range
// and more), both signs of zero, and the library's own cases beyond.
TEST (VectorMath, PowTenMatchesTheLibraryBitForBit)
{
    std::vector<float> x = {0.0f,   -0.0f,  1.0f,   -1.0f,  0x1p-30f, -0x1p-40f, 30.0f, -30.0f, 38.0f, -45.0f, 50.0f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
    for (std::uint32_t bits = 0x2f800000u; bits < 0x40c00000u; bits += 97)
    {
        x.push_back (fromBits (bits));
        x.push_back (-fromBits (bits));
    }

    std::vector<float> y (x.size());
    dsp::powTenRun (x.data(), y.data(), (int)x.size());
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (!sameResult (y[i], std::pow (10.0f, x[i])) && ++wrong < 10)
            ADD_FAILURE() << "10^" << x[i] << " gave " << y[i] << ", the library " << std::pow (10.0f, x[i]);
    EXPECT_EQ (wrong, 0);

    for (int length = 1; length <= 19; ++length)
    {
        std::vector<float> run (x.begin() + 5, x.begin() + 5 + length);
        dsp::powTenRun (run.data(), run.data(), length);
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (sameResult (run[(size_t)i], y[5 + (size_t)i])) << length << " " << i;
    }
}
