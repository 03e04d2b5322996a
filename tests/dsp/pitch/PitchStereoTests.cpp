#include <gtest/gtest.h>

#include "dsp/pitch/PitchStereo.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace
{
using namespace texture_test;
}

// The right channel's echo wanders 7 ms +/- depth at 0.3 Hz; the Stage instance keeps its
// constructed 3 ms, the Power width gets up to 6 ms from its intensity. Measured over more
// than one LFO cycle with an impulse every 1000 samples.
TEST (PitchStereo, EchoWandersAroundSevenMsByTheDepth)
{
    struct Row
    {
        double rate;
        float depthPercent; // < 0: leave the constructed depth
        double minMs, maxMs;
    };
    const Row rows[] = {
        {44100.0, -1.0f, 4.0, 10.0},  {44100.0, 100.0f, 1.0, 13.0},  {48000.0, 50.0f, 4.0, 10.0},
        {22050.0, 100.0f, 1.0, 13.0}, {192000.0, 100.0f, 1.0, 13.0}, {44100.0, 0.0f, 7.0, 7.0},
    };

    for (const auto& row : rows)
    {
        PitchStereo stereo;
        stereo.prepare (test::processSpec (row.rate));
        stereo.setEnabled (true);
        stereo.setMix (100.0f);
        if (row.depthPercent >= 0.0f)
            stereo.setDepth (row.depthPercent);

        const int spacing = (int)(row.rate * 0.0227);
        const int length = (int)(row.rate * 3.5);
        const auto train = impulseTrain (length, 0, spacing);
        auto buffer = stereoOf (train, train);
        processInBlocks (buffer, 513, [&] (auto& block) { test::process (stereo, block); });

        const auto right = test::channel (buffer, 1);
        const auto lags = echoLags (right, 0, spacing);
        const auto [lo, hi] = std::minmax_element (lags.begin(), lags.end());
        SCOPED_TRACE ("rate " + std::to_string (row.rate) + " depth " + std::to_string (row.depthPercent));
        const double tolerance = 0.05;
        EXPECT_NEAR (*lo / row.rate * 1000.0, row.minMs, tolerance);
        EXPECT_NEAR (*hi / row.rate * 1000.0, row.maxMs, tolerance);
        // Half the right channel stays dry; the left channel is never touched.
        EXPECT_FLOAT_EQ (right[(size_t)spacing], 0.5f);
        EXPECT_EQ (test::channel (buffer, 0), train);
    }
}

TEST (PitchStereo, DisabledOrMonoOrUnpreparedDoesNothing)
{
    const auto noise = test::noise (2000, 0.5f);
    const auto input = stereoOf (noise, noise);

    PitchStereo unprepared;
    unprepared.setEnabled (true);
    auto a = input;
    test::process (unprepared, a);
    EXPECT_EQ (maxAbsDifference (a, input), 0.0f);

    PitchStereo disabled;
    disabled.prepare (test::processSpec (44100.0));
    auto b = input;
    test::process (disabled, b);
    EXPECT_EQ (maxAbsDifference (b, input), 0.0f);

    PitchStereo mono;
    mono.prepare (test::processSpec (44100.0));
    mono.setEnabled (true);
    juce::AudioBuffer<float> one (1, 2000);
    one.copyFrom (0, 0, noise.data(), 2000);
    test::process (mono, one);
    EXPECT_EQ (test::channel (one, 0), noise);
}
