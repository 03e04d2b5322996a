#include "dsp/space/StereoDelay.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr double fs = 48000.0;

juce::AudioBuffer<float> renderDelay (StereoDelay& delay, juce::AudioBuffer<float> buffer, int blockSize = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        test::process (delay, block);
    }
    return buffer;
}

int firstNonZero (const juce::AudioBuffer<float>& b, int ch)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (ch, i) != 0.0f)
            return i;
    return -1;
}

// Sum of one channel over [start, start + length): a repeat's total, which the damping keeps.
double area (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += b.getSample (ch, i);
    return sum;
}

double peak (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    return b.getMagnitude (ch, start, length);
}
} // namespace

TEST (StereoDelayTests, EchoArrivesOneNoteLengthAtTheTempo)
{
    struct Row
    {
        float bpm;
        int rateIndex;
        int expectedSamples; // at 48 kHz
    };
    const Row rows[] = {
        {120.0f, 0, 48000}, // "1/2": 1 s
        {120.0f, 1, 24000}, // "1/4": 500 ms
        {120.0f, 2, 12000}, // "1/8": 250 ms
        {120.0f, 3, 6000},  // "1/16": 125 ms
        {240.0f, 3, 3000},  // 62.5 ms
        {40.0f, 0, 120002}, // 3 s asked, the 2.5 s line gives its longest
        {120.0f, 9, 6000},  // rate index clamped to "1/16"
        {0.0f, 2, 120002},  // a tempo of 0 does not divide by zero
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.bpm << " bpm, rate " << row.rateIndex);
        StereoDelay delay;
        delay.prepare (test::processSpec (fs));
        delay.setTempoSync (row.bpm, row.rateIndex);
        EXPECT_EQ (delay.getDelaySamples(), row.expectedSamples);

        const auto out = renderDelay (delay, test::toStereo (test::impulse (row.expectedSamples + 100, 0)));
        EXPECT_EQ (firstNonZero (out, 0), row.expectedSamples);
        EXPECT_EQ (firstNonZero (out, 1), row.expectedSamples);
        EXPECT_FLOAT_EQ (out.getSample (0, row.expectedSamples), 1.0f); // the first echo is undamped
    }

    EXPECT_FLOAT_EQ (StereoDelay::noteLengthMs (120.0f, 2), 250.0f);
}

TEST (StereoDelayTests, SetDelayMsRoundsAndClamps)
{
    StereoDelay delay;
    delay.prepare (test::processSpec (44100.0));
    struct Row
    {
        float ms;
        int samples;
    };
    for (const auto& row : {Row{10.0f, 441}, Row{0.0113f, 1}, Row{0.0f, 1}, Row{-50.0f, 1},
                            Row{1.0e12f, 110250 + 4 - 2}, Row{0.034f, 1}, Row{0.035f, 2}})
    {
        delay.setDelayMs (row.ms);
        EXPECT_EQ (delay.getDelaySamples(), row.samples) << row.ms;
    }
}

TEST (StereoDelayTests, RepeatsFadeByFourTenthsAndDarken)
{
    const int d = 4800;
    StereoDelay delay;
    delay.prepare (test::processSpec (fs));
    delay.setDelayMs (100.0f);
    delay.setPingPong (false);
    const auto out = renderDelay (delay, test::toStereo (test::impulse (5 * d, 0)));

    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        const double expected = std::pow (0.4, k - 1);
        EXPECT_NEAR (area (out, 0, k * d, d), expected, 0.01 * expected);
        for (int i = k * d; i < (k + 1) * d; ++i)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i; // both sides in step
        if (k > 1)
        {
            // Damping spreads each repeat: its peak falls faster than its total.
            EXPECT_LT (peak (out, 0, k * d, d), 0.6 * 0.4 * peak (out, 0, (k - 1) * d, d));
        }
    }
    EXPECT_EQ (out.getMagnitude (0, 0, d), 0.0f);
}

TEST (StereoDelayTests, PingPongAlternatesSides)
{
    const int d = 4800;
    StereoDelay delay;
    delay.prepare (test::processSpec (fs));
    delay.setDelayMs (100.0f);
    delay.setPingPong (true);
    const auto out = renderDelay (delay, test::toStereo (test::impulse (6 * d, 0)), 333);

    // Left after one delay, right after two, left after three, right after four.
    for (int k = 1; k <= 4; ++k)
    {
        SCOPED_TRACE (k);
        const int loud = (k % 2 == 1) ? 0 : 1;
        const double expected = std::pow (0.4, k - 1);
        EXPECT_NEAR (area (out, loud, k * d, d), expected, 0.01 * expected);
        EXPECT_EQ (peak (out, 1 - loud, k * d, d), 0.0);
    }
    EXPECT_FLOAT_EQ (out.getSample (0, d), 1.0f);
}

// A scratch buffer longer than the block: only the block's samples change.
TEST (StereoDelayTests, BlockInALongerBufferChangesOnlyItsOwnSamples)
{
    StereoDelay delay;
    delay.prepare (test::processSpec (fs));
    delay.setDelayMs (10.0f);
    auto scratch = test::toStereo (test::dc (256, 0.5f));
    test::process (delay, scratch, 0, 64);
    EXPECT_EQ (scratch.getSample (0, 63), 0.0f);
    EXPECT_EQ (scratch.getSample (0, 64), 0.5f);
    test::process (delay, scratch, 0, 0);
    EXPECT_EQ (scratch.getSample (1, 64), 0.5f);
}

TEST (StereoDelayTests, OneChannelBufferAndUnusualStates)
{
    // One channel: the input counts twice in the sum and the buffer ends with the right tap.
    StereoDelay delay;
    delay.prepare (test::processSpec (fs));
    delay.setDelayMs (10.0f);
    delay.setPingPong (true);
    juce::AudioBuffer<float> single (1, 2000);
    single.clear();
    single.setSample (0, 0, 0.5f);
    test::process (delay, single);
    EXPECT_EQ (single.getSample (0, 480), 0.0f); // the left echo is overwritten by the right tap
    EXPECT_NEAR (single.getSample (0, 960), 0.4f * 0.5f * 0.418f, 0.01f); // first damped sample of the right repeat

    // Before prepare there are no lines: silence, not a crash.
    StereoDelay unprepared;
    auto buffer = test::toStereo (test::noise (128));
    test::process (unprepared, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);

    // A long delay set at a high rate still fits after a prepare at a low rate.
    StereoDelay moved;
    moved.prepare (test::processSpec (192000.0));
    moved.setDelayMs (2400.0f);
    moved.prepare (test::processSpec (22050.0));
    EXPECT_LE (moved.getDelaySamples(), moved.getLineLength() - 2);
}
