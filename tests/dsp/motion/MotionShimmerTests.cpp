#include <gtest/gtest.h>

#include "dsp/motion/MotionShimmer.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace texture_test;

struct Run
{
    std::vector<double> leftLags, rightLags;
    int spacing = 0;
};

// Impulse trains on both sides through a fully wet Shimmer; the echo lags trace each side's delay.
Run traceDelays (double rate, float depthPercent, int blockSize)
{
    MotionShimmer shimmer;
    shimmer.prepare (test::processSpec (rate));
    shimmer.setMix (100.0f);
    shimmer.setDepth (depthPercent);

    Run run;
    run.spacing = (int)(rate * 0.025);
    const auto train = impulseTrain ((int)(rate * 2.0), 0, run.spacing);
    auto buffer = stereoOf (train, train);
    processInBlocks (buffer, blockSize, [&] (auto& block) { test::process (shimmer, block); });
    run.leftLags = echoLags (test::channel (buffer, 0), 0, run.spacing);
    run.rightLags = echoLags (test::channel (buffer, 1), 0, run.spacing);
    return run;
}

double toMs (double samples, double rate)
{
    return samples / rate * 1000.0;
}
} // namespace

// At intensity 0 a plain 12 ms delay; at 100 it swings 2..22 ms at 0.6 Hz, the right side a
// quarter cycle (0.417 s) ahead of the left.
TEST (MotionShimmer, DelaySwingsTwelveMsPlusMinusTheDepth)
{
    struct Row
    {
        double rate;
        float depth;
        double minMs, maxMs;
        int blockSize;
    };
    const Row rows[] = {
        {44100.0, 0.0f, 12.0, 12.0, 64},    {44100.0, 100.0f, 2.0, 22.0, 1},     {48000.0, 50.0f, 7.0, 17.0, 441},
        {22050.0, 100.0f, 2.0, 22.0, 9000}, {192000.0, 100.0f, 2.0, 22.0, 4097}, {96000.0, 150.0f, 2.0, 22.0, 127},
    };
    for (const auto& row : rows)
    {
        const auto run = traceDelays (row.rate, row.depth, row.blockSize);
        SCOPED_TRACE ("rate " + std::to_string (row.rate) + " depth " + std::to_string (row.depth));
        for (const auto* lags : {&run.leftLags, &run.rightLags})
        {
            const auto [lo, hi] = std::minmax_element (lags->begin(), lags->end());
            EXPECT_NEAR (toMs (*lo, row.rate), row.minMs, 0.05);
            EXPECT_NEAR (toMs (*hi, row.rate), row.maxMs, 0.05);
        }

        if (row.depth > 0.0f)
        {
            // Each side's shortest delay within the first cycle: left at 3/4 of the cycle
            // (1.25 s), right a quarter cycle earlier (0.833 s).
            const auto firstCycle = (size_t)(1.6667 * row.rate / run.spacing);
            const auto leftMin = std::min_element (run.leftLags.begin(), run.leftLags.begin() + (long)firstCycle);
            const auto rightMin = std::min_element (run.rightLags.begin(), run.rightLags.begin() + (long)firstCycle);
            const double secondsPerImpulse = run.spacing / row.rate;
            EXPECT_NEAR ((double)(leftMin - run.leftLags.begin()) * secondsPerImpulse, 1.25, 0.03);
            EXPECT_NEAR ((double)(rightMin - run.rightLags.begin()) * secondsPerImpulse, 0.833, 0.03);
        }
    }
}

// The dry share is held at the centre delay in whole samples, the latency it reports: the whole
// voice is late by the same amount at any mix.
TEST (MotionShimmer, MixBlendsTheDelayedDryWithTheDelayedCopy)
{
    MotionShimmer shimmer;
    shimmer.prepare (test::processSpec (44100.0));
    EXPECT_EQ (shimmer.getLatencySamples(), 529);
    shimmer.setDepth (0.0f);
    shimmer.setMix (25.0f);
    auto buffer = stereoOf (test::impulse (2000, 100), test::impulse (2000, 100));
    test::process (shimmer, buffer);
    EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
    // 12 ms = 529.2 samples: the wet quarter lands on 629 and 630, beside the dry three quarters.
    EXPECT_NEAR (buffer.getSample (0, 629) + buffer.getSample (0, 630), 1.0f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 629), 0.75f + 0.8f * 0.25f, 1.0e-3f);

    MotionShimmer at96;
    at96.prepare (test::processSpec (96000.0));
    EXPECT_EQ (at96.getLatencySamples(), 1152);
}

TEST (MotionShimmer, MixZeroDelaysTheVoiceOnlyAndUnpreparedLeavesTheBuffer)
{
    const auto noise = test::noise (1000, 0.5f);
    const auto input = stereoOf (noise, noise);

    MotionShimmer shimmer;
    shimmer.prepare (test::processSpec (44100.0));
    auto buffer = input;
    test::process (shimmer, buffer); // mix starts at 0
    const int latency = shimmer.getLatencySamples();
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (buffer.getSample (ch, i) -
                                               (i >= latency ? input.getSample (ch, i - latency) : 0.0f)));
    EXPECT_EQ (worst, 0.0f);

    MotionShimmer unprepared;
    unprepared.setMix (100.0f);
    buffer = input;
    test::process (unprepared, buffer);
    EXPECT_EQ (maxAbsDifference (buffer, input), 0.0f);
}
