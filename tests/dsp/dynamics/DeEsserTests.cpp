/*
 * Tests the de-esser at a 96 kHz rate by building sine tones, copying them to two or three
 * channels and running them through the processor in blocks, then reading the level left at chosen
 * frequencies with the test support's level meter. Steady-state cuts are checked against a
 * threshold and cap that depend on the amount, the cut's rise against an exponential time course
 * at three block sizes, listen mode against a band-pass output and a frozen cut, and odd inputs
 * such as an empty or one-channel buffer. Each test makes its own DeEsser and prepares it before
 * any setter or process call.
 */
#include <gtest/gtest.h>

#include "dsp/dynamics/DeEsser.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
constexpr double rate = 96000.0; // the de-esser runs on the twice-oversampled signal
// Fixed block length for processInBlocks; test lengths are whole multiples of it, so every block
// is full.
constexpr int blockSize = 512;

// For example, -10 dB gives about 0.316 and -30 dB about 0.0316.
float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Runs the de-esser over the buffer in fixed blocks; calls afterBlock with the block index.
template <typename Callback>
void processInBlocks (DeEsser& d, juce::AudioBuffer<float>& buffer, Callback&& afterBlock)
{
    for (int pos = 0, index = 0; pos < buffer.getNumSamples(); pos += blockSize, ++index)
    {
        // Clamps the final block, so a length that is not a multiple of blockSize still ends on a
        // shorter block.
        const int len = std::min (blockSize, buffer.getNumSamples() - pos);
        // This buffer points into the caller's channel data at offset pos without copying, so
        // processing the view changes the buffer itself.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, len);
        test::process (d, view);
        afterBlock (index);
    }
}

void processInBlocks (DeEsser& d, juce::AudioBuffer<float>& buffer)
{
    processInBlocks (d, buffer, [] (int) {});
}

// Adds b to a sample by sample; b must be at least as long as a.
std::vector<float> mix (const std::vector<float>& a, const std::vector<float>& b)
{
    auto out = a;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += b[i];
    return out;
}
} // namespace

// Amount 100, band level -10 dB: threshold -30 dB, target (-10 + 30) x 0.6 = 12 dB. The cut
// reaches it with a time constant of about 30 ms (30 % per 512 samples at 48 kHz), the same
// whatever the block size: measured on the sound, 5 ms at a time.
TEST (DeEsser, CutFollowsTheSameTimeCourseAtAnyBlockSize)
{
    const int window = (int)(rate * 0.005); // 30 whole periods of 6 kHz
    const int n = (int)(rate * 0.2);
    const auto in = test::sine (6000.0, rate, n, dbToAmp (-10.0f));
    // The stated 30 % drop per 512 samples at 48 kHz leaves 0.7 each step, so tau = 10.67 ms /
    // 0.357 ≈ 29.9 ms.
    const double tau = 512.0 / 48000.0 / -std::log (0.7);

    for (int block : {32, 512, 4096})
    {
        DeEsser d;
        d.prepare ({rate, (juce::uint32)block, 2});
        d.setAmount (100.0f);
        d.setFrequency (6000.0f);
        auto b = test::toStereo (in);
        // Slices one stereo buffer into sub-blocks of the tested size; with block 4096 and n =
        // 19200 the last one is 2816 samples.
        for (int pos = 0; pos < n; pos += block)
        {
            juce::dsp::AudioBlock<float> part (b);
            auto sub = part.getSubBlock ((size_t)pos, (size_t)std::min (block, n - pos));
            d.process (juce::dsp::ProcessContextReplacing<float> (sub));
        }

        const auto out = test::channel (b, 0);
        for (int start = 0; start + window <= n; start += window)
        {
            const double t = (start + 0.5 * window) / rate;
            // At the first window's midpoint, 2.5 ms, this gives 12 × (1 − e^(−2.5/29.9)) ≈ 0.96
            // dB.
            const double expected = 12.0 * (1.0 - std::exp (-t / tau));
            // The input band sits at -10 dB, so the cut is how far below that the measured band
            // lies.
            const float cut = -10.0f - test::levelAtDb (out, 6000.0, rate, start, window);
            EXPECT_NEAR (cut, expected, 1.0) << "block " << block << " at " << t * 1000.0 << " ms";
        }
    }
}

// In steady state the band at the chosen frequency is cut by min(0.6 × (level − threshold),
// 0.14 × amount) with threshold −12 − 0.18 × amount; a low voice tone is left alone.
TEST (DeEsser, CutsSibilanceAtItsFrequency)
{
    struct Case
    {
        float amount, frequency, sibilanceDb, cutDb;
    };
    // For amount 50 the cap is 7 dB, so 0.6 × (−10 + 21) = 6.6 stays under it; for amount 100 at 0
    // dB, 0.6 × 30 = 18 is capped at 14.
    const Case cases[] = {
        {0.0f, 6000.0f, -10.0f, 0.0f},                                    // amount 0: at most 0 dB
        {50.0f, 6000.0f, -10.0f, 6.6f},                                   // threshold -21
        {50.0f, 6000.0f, -25.0f, 0.0f},                                   // under the threshold
        {100.0f, 6000.0f, -10.0f, 12.0f}, {100.0f, 6000.0f, 0.0f, 14.0f}, // capped at 14 dB
        {100.0f, 6000.0f, -35.0f, 0.0f},  {100.0f, 3000.0f, -10.0f, 12.0f}, {100.0f, 11000.0f, -10.0f, 12.0f},
    };
    const int n = blockSize * 60;
    // A quiet 300 Hz tone under the sibilance shows the cut stays in its band: its level must come
    // out unchanged.
    const auto voice = test::sine (300.0, rate, n, dbToAmp (-30.0f));

    for (const auto& c : cases)
    {
        const auto sibilance = test::sine (c.frequency, rate, n, dbToAmp (c.sibilanceDb));
        DeEsser d;
        d.prepare (test::processSpec (rate, 1));
        d.setAmount (c.amount);
        d.setFrequency (c.frequency);
        auto b = test::toStereo (mix (voice, sibilance));
        processInBlocks (d, b);

        // Measuring from the second half gives the cut time to settle after its rise.
        const int start = n / 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto y = test::channel (b, ch);
            EXPECT_NEAR (test::levelAtDb (y, c.frequency, rate, start) - c.sibilanceDb, -c.cutDb, 0.3f)
                << "amount " << c.amount << " at " << c.frequency << " level " << c.sibilanceDb;
            EXPECT_NEAR (test::levelAtDb (y, 300.0, rate, start), -30.0f, 0.2f)
                << "amount " << c.amount << " at " << c.frequency << " level " << c.sibilanceDb;
        }
    }
}

// Listening outputs the watched band (band-pass, Q 4) at the clamped frequency.
TEST (DeEsser, ListenPlaysTheWatchedBand)
{
    struct Case
    {
        float setHz, centreHz;
    };
    // The expected centres show the frequency clamped to the range 2000 to 12000 Hz.
    const Case cases[] = {
        {5200.0f, 5200.0f}, {2000.0f, 2000.0f}, {500.0f, 2000.0f}, {12000.0f, 12000.0f}, {20000.0f, 12000.0f}};
    const int n = blockSize * 20;

    for (const auto& c : cases)
    {
        const auto atCentre = test::sine (c.centreHz, rate, n, 0.5f);
        const auto below = test::sine (c.centreHz / 4.0, rate, n, 0.5f);
        DeEsser d;
        d.prepare (test::processSpec (rate, 1));
        d.setFrequency (c.setHz);
        d.setListen (true);
        EXPECT_FLOAT_EQ (d.getFrequency(), c.centreHz);

        // Channel 2 carries only the low tone and must come through untouched.
        juce::AudioBuffer<float> b (3, n);
        b.copyFrom (0, 0, mix (atCentre, below).data(), n);
        b.copyFrom (1, 0, mix (atCentre, below).data(), n);
        b.copyFrom (2, 0, below.data(), n);
        processInBlocks (d, b);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto y = test::channel (b, ch);
            EXPECT_NEAR (test::levelAtDb (y, c.centreHz, rate, n / 2),
                         test::levelAtDb (atCentre, c.centreHz, rate, n / 2), 0.2f)
                << c.setHz;
            // Q 4 is about 23.5 dB down two octaves below the centre.
            EXPECT_LT (test::levelAtDb (y, c.centreHz / 4.0, rate, n / 2), -6.0f - 20.0f) << c.setHz;
        }
        EXPECT_EQ (test::channel (b, 2), below) << "a third channel is not touched";
    }
}

TEST (DeEsser, ListenFreezesTheCut)
{
    DeEsser d;
    d.prepare (test::processSpec (rate, 1));
    d.setAmount (100.0f);
    d.setFrequency (6000.0f);
    auto b = test::toStereo (test::sine (6000.0, rate, blockSize * 20, dbToAmp (-10.0f)));
    processInBlocks (d, b);
    // After 20 blocks, about 107 ms at this rate, the cut has risen well past 7 dB.
    const float held = d.getReductionDb();
    ASSERT_GT (held, 7.0f);

    d.setListen (true);
    // Silence would release the cut, so an unchanged reading after 40 blocks shows listen mode
    // holds it.
    auto quiet = test::toStereo (test::dc (blockSize * 40, 0.0f));
    processInBlocks (d, quiet);
    EXPECT_EQ (d.getReductionDb(), held);

    d.setListen (false);
    processInBlocks (d, quiet);
    // Once listening ends, the same silence lets the cut fall below a tenth of the held value.
    EXPECT_LT (d.getReductionDb(), held * 0.1f);
}

TEST (DeEsser, FrequencyChangesBelowFloatPrecisionAreIgnored)
{
    DeEsser d;
    d.prepare (test::processSpec (rate, 1));
    // A change of one float step above 5200 is dropped, while a change of 1 Hz is taken.
    d.setFrequency (std::nextafter (5200.0f, 6000.0f));
    EXPECT_EQ (d.getFrequency(), 5200.0f);
    d.setFrequency (5201.0f);
    EXPECT_EQ (d.getFrequency(), 5201.0f);
}

TEST (DeEsser, MonoAndEmptyBlocks)
{
    DeEsser d;
    d.prepare (test::processSpec (rate, 1));
    d.setAmount (100.0f);
    d.setFrequency (6000.0f);

    juce::AudioBuffer<float> empty (2, 0);
    test::process (d, empty);
    // A zero-length block must leave the reduction at 0 dB.
    EXPECT_EQ (d.getReductionDb(), 0.0f);

    const int n = blockSize * 40;
    const auto x = test::sine (6000.0, rate, n, dbToAmp (-10.0f));
    juce::AudioBuffer<float> mono (1, n);
    mono.copyFrom (0, 0, x.data(), n);
    processInBlocks (d, mono);
    // The -10 dB sibilance, cut by 12 dB at amount 100, should read -22 dB on the lone channel.
    EXPECT_NEAR (test::levelAtDb (test::channel (mono, 0), 6000.0, rate, n / 2), -22.0f, 0.3f);
}
