#include <gtest/gtest.h>

#include "dsp/blocks/PeakLevels.h"

#include <cmath>
#include <limits>
#include <vector>

// The limiter's levels: within a hundred-thousandth of a dB of 20·log10 over the whole range a
// voice or a wild input can take, the floor at -100 dB, and the louder side of each pair.
TEST (PeakLevels, FollowTwentyLogTenFromTheFloorToFarAboveFullScale)
{
    // A few float steps of the level itself: finer near full scale, coarser far above it.
    float worstVoice = 0.0f, worstLoud = 0.0f;
    for (double exponent = -5.0; exponent <= 6.0; exponent += 0.000731)
    {
        const auto peak = (float)std::pow (10.0, exponent);
        const float expected = std::max (20.0f * std::log10 (peak), -100.0f);
        auto& worst = exponent <= 1.0 ? worstVoice : worstLoud;
        worst = std::max (worst, std::abs (dsp::peakDb (peak) - expected));
    }
    EXPECT_LT (worstVoice, 1.0e-5f);
    EXPECT_LT (worstLoud, 5.0e-5f);

    struct Row
    {
        float peak, db;
    };
    for (const auto row : {Row{0.0f, -100.0f}, Row{1.0e-30f, -100.0f}, Row{1.0e-40f, -100.0f}, Row{1.0e-5f, -100.0f},
                           Row{1.0f, 0.0f}, Row{0.5f, -6.0206f}, Row{2.0f, 6.0206f}, Row{1.0e30f, 600.0f}})
        EXPECT_NEAR (dsp::peakDb (row.peak), row.db, 1.0e-3f) << row.peak;

    // Runs of any length take the louder side of each pair, whatever its sign.
    for (int length : {0, 1, 3, 4, 5, 7, 8, 9, 17, 64})
    {
        std::vector<float> left ((size_t)length), right ((size_t)length), levels ((size_t)length, 1.0f);
        for (int i = 0; i < length; ++i)
        {
            left[(size_t)i] = (i % 2 == 0 ? -0.25f : 0.1f) * (float)(i + 1) / 64.0f;
            right[(size_t)i] = (i % 3 == 0 ? 0.2f : -0.05f) * (float)(i + 1) / 64.0f;
        }
        dsp::stereoPeakLevelsDb (left.data(), right.data(), levels.data(), length);
        for (size_t i = 0; i < (size_t)length; ++i)
            EXPECT_EQ (levels[i], dsp::peakDb (std::max (std::abs (left[i]), std::abs (right[i]))))
                << length << "/" << i;
    }
}

// The largest magnitude of a run, wherever it lies (in the lanes or in the tail), whatever its
// sign; a NaN counts as louder than anything, so a gate never takes it for silence.
TEST (PeakLevels, PeakMagnitudeOfARun)
{
    EXPECT_EQ (dsp::peakMagnitude (nullptr, 0), 0.0f);
    for (int length : {1, 3, 8, 9, 17, 64})
        for (int at = 0; at < length; ++at)
        {
            std::vector<float> x ((size_t)length, -0.0f);
            for (int i = 0; i < length; ++i)
                x[(size_t)i] = (i % 2 == 0 ? 0.01f : -0.02f) * (float)(i % 5);
            x[(size_t)at] = at % 2 == 0 ? -0.75f : 0.75f;
            EXPECT_EQ (dsp::peakMagnitude (x.data(), length), 0.75f) << length << "/" << at;
        }
    const std::vector<float> zeros (20, -0.0f);
    EXPECT_EQ (dsp::peakMagnitude (zeros.data(), 20), 0.0f);
    std::vector<float> withNan (20, 0.5f);
    withNan[13] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (dsp::peakMagnitude (withNan.data(), 20)));
}
