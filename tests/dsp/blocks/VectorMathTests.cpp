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
