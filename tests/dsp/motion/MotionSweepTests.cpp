#include <gtest/gtest.h>

#include "dsp/motion/MotionSweep.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace texture_test;

constexpr double pi = 3.14159265358979323846;

std::vector<float> windowRmsDb (const std::vector<float>& x, int window)
{
    std::vector<float> out;
    for (int start = 0; start + window <= (int)x.size(); start += window)
        out.push_back (test::rmsDb (x, start, window));
    return out;
}
} // namespace

// Half dry plus the six all-passes, no feedback: a sine vanishes when the sweep's frequency
// passes it (each stage then turns it by 90 degrees, 540 in all). 900 and 1100 Hz meet the
// sweep at different moments of its 0.3 Hz cycle, on the way down and again on the way up.
TEST (MotionSweep, NotchesMoveWithTheSweep)
{
    for (const double rate : {44100.0, 48000.0})
        for (const double hz : {900.0, 1100.0})
        {
            MotionSweep sweep;
            sweep.prepare (test::processSpec (rate));
            sweep.setMix (50.0f);
            sweep.setFeedback (0.0f);
            const auto input = test::sine (hz, rate, (int)(rate * 3.4), 0.5f);
            auto buffer = test::toStereo (input);
            processInBlocks (buffer, 97, [&] (auto& block) { test::process (sweep, block); });

            // The sweep is at hz where sin(phase) = (hz - 300) / 1350 - 1.
            const double s = std::asin ((hz - 300.0) / 1350.0 - 1.0);
            const double lfoRadPerSecond = 2.0 * pi * 0.3;
            const double expectedDown = (pi - s) / lfoRadPerSecond;
            const double expectedUp = (2.0 * pi + s) / lfoRadPerSecond;

            const int window = (int)(rate * 0.005);
            const auto levels = windowRmsDb (test::channel (buffer, 0), window);
            const float inputDb = test::rmsDb (input);
            const auto half = levels.begin() + (long)(2.5 * rate / window);
            const auto down = std::min_element (levels.begin(), half);
            const auto up = std::min_element (half, levels.end());
            const auto timeOf = [&] (auto it) { return ((double)(it - levels.begin()) + 0.5) * window / rate; };

            SCOPED_TRACE ("rate " + std::to_string (rate) + ", " + std::to_string (hz) + " Hz");
            EXPECT_NEAR (timeOf (down), expectedDown, 0.015);
            EXPECT_NEAR (timeOf (up), expectedUp, 0.015);
            EXPECT_LT (*down, inputDb - 25.0f);
            EXPECT_LT (*up, inputDb - 25.0f);
            EXPECT_GT (*std::max_element (levels.begin(), levels.end()), inputDb - 3.0f);
            EXPECT_EQ (test::channel (buffer, 0), test::channel (buffer, 1));
        }
}

// Feedback is intensity / 100 up to 0.9, reached at 90: anything above sounds the same; the
// loop stays stable at the top setting on loud noise.
TEST (MotionSweep, FeedbackFollowsIntensityUpToItsCeiling)
{
    const auto noise = test::noise (44100 * 4, 0.5f);
    const auto runWith = [&] (float intensity)
    {
        MotionSweep sweep;
        sweep.prepare (test::processSpec (44100.0));
        sweep.setMix (100.0f);
        sweep.setFeedback (intensity);
        auto buffer = stereoOf (noise, noise);
        test::process (sweep, buffer);
        return buffer;
    };
    const auto at50 = runWith (50.0f), at90 = runWith (90.0f), at100 = runWith (100.0f), at200 = runWith (200.0f);
    EXPECT_EQ (maxAbsDifference (at90, at100), 0.0f);
    EXPECT_EQ (maxAbsDifference (at90, at200), 0.0f);
    EXPECT_GT (maxAbsDifference (at50, at90), 0.1f);
    EXPECT_TRUE (test::allFinite (at100));
    // The loop gain of 0.9 can lift a frequency by at most 1 / (1 - 0.9), i.e. 20 dB.
    EXPECT_LT (test::peakDb (test::channel (at100, 0)), test::peakDb (noise) + 20.0f);
}

TEST (MotionSweep, MixZeroLeavesTheBuffer)
{
    const auto noise = test::noise (10000, 0.5f);
    MotionSweep idle;
    idle.prepare (test::processSpec (44100.0));
    auto untouched = stereoOf (noise, noise);
    test::process (idle, untouched);
    EXPECT_EQ (test::channel (untouched, 0), noise);
}
