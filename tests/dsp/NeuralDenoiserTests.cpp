#include <gtest/gtest.h>

#include "dsp/NeuralDenoiser.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int delay = 480; // the latency the processor reports for this stage

float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Runs the denoiser over the buffer in blocks whose sizes cycle through the given list.
void processInBlocks (NeuralDenoiser& d, juce::AudioBuffer<float>& buffer, std::initializer_list<int> sizes)
{
    int pos = 0;
    auto it = sizes.begin();
    while (pos < buffer.getNumSamples())
    {
        const int len = std::min (*it, buffer.getNumSamples() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, len);
        d.process (view);
        pos += len;
        if (++it == sizes.end())
            it = sizes.begin();
    }
}

juce::AudioBuffer<float> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> b (2, (int)left.size());
    b.copyFrom (0, 0, left.data(), (int)left.size());
    b.copyFrom (1, 0, right.data(), (int)right.size());
    return b;
}
} // namespace

TEST (NeuralDenoiser, OnlyRunsAt48k)
{
    NeuralDenoiser d;
    EXPECT_FALSE (d.isEnabled());

    for (double r : {44100.0, 96000.0, 48000.0, 44100.0, 48000.0})
    {
        d.prepare (r);
        EXPECT_EQ (d.isEnabled(), r == 48000.0) << r;
    }
}

// Anywhere but 48 kHz the stage is a pass-through: no delay, no mono mix, no gain.
TEST (NeuralDenoiser, PassesAudioUntouchedAt44k)
{
    const int n = 44100;
    const auto left = test::noise (n, 0.01f, 3);
    const auto right = test::sine (440.0, 44100.0, n, 0.3f);

    for (float amount : {0.0f, 100.0f})
    {
        NeuralDenoiser d;
        d.prepare (48000.0); // a state made earlier does not switch it on at another rate
        d.prepare (44100.0);
        d.setAmount (amount);
        auto b = stereo (left, right);
        d.process (b);
        EXPECT_EQ (test::channel (b, 0), left);
        EXPECT_EQ (test::channel (b, 1), right);
    }
}

// Sample by sample too: a denoiser that is not enabled (never prepared, or at another rate)
// has no suppressor to ask, so each sample passes as it is.
TEST (NeuralDenoiser, SampleBySamplePassesWhileNotEnabled)
{
    const auto x = test::noise (3 * delay, 0.3f, 5);
    for (double r : {0.0, 44100.0})
    {
        NeuralDenoiser d;
        if (r > 0.0)
            d.prepare (r);
        d.setAmount (100.0f);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (d.processSample (x[i]), x[i]) << "rate " << r << " sample " << i;
    }
}

// The delay is exactly one frame whatever the host's block sizes, and at amount 0 the voice
// comes out unchanged: the mono mix of the two sides, on both.
TEST (NeuralDenoiser, DelaysByExactlyOneFrame)
{
    const int n = 4 * delay + 100;
    for (auto sizes : {std::initializer_list<int>{n}, {1}, {37, 0, 512, 479}, {480}})
    {
        for (int click : {0, 1, 479, 480, 1000})
        {
            NeuralDenoiser d;
            d.prepare (rate);
            d.setAmount (0.0f);
            auto b = stereo (test::impulse (n, click, 1.0f), test::impulse (n, click, 0.5f));
            processInBlocks (d, b, sizes);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto y = test::channel (b, ch);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (y[(size_t)i], i == click + delay ? 0.75f : 0.0f)
                        << "click " << click << " channel " << ch << " sample " << i << " first block "
                        << *sizes.begin();
            }
        }
    }
}

TEST (NeuralDenoiser, OneChannelIsProcessedAlone)
{
    const int n = 3000;
    const auto x = test::sine (300.0, rate, n, 0.5f);
    NeuralDenoiser d;
    d.prepare (rate);
    juce::AudioBuffer<float> b (1, n);
    b.copyFrom (0, 0, x.data(), n);
    d.process (b);
    const auto y = test::channel (b, 0);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (y[(size_t)i], i < delay ? 0.0f : x[(size_t)(i - delay)]) << i;
}

// Voice-like bursts over steady hiss: in the pauses the hiss is turned down, the bursts keep
// their level. The amount blends between the two.
TEST (NeuralDenoiser, LowersTheNoiseFloorAndKeepsTheVoice)
{
    const int n = (int)(rate * 6);
    const int burst = (int)(rate * 0.5);
    auto x = test::noise (n, dbToAmp (-40.0f), 7);
    const auto tone = test::harmonicTone (180.0, rate, n, dbToAmp (-12.0f));
    for (int i = 0; i < n; ++i)
        if ((i / burst) % 2 == 1)
            x[(size_t)i] += tone[(size_t)i];

    struct Case
    {
        float amount, leastNoiseCutDb, mostNoiseCutDb;
    };
    for (const auto c : {Case{0.0f, 0.0f, 0.0f}, Case{50.0f, 3.0f, 9.0f}, Case{100.0f, 10.0f, 60.0f}})
    {
        NeuralDenoiser d;
        d.prepare (rate);
        d.setAmount (c.amount);
        auto b = test::toStereo (x);
        d.process (b);
        const auto y = test::channel (b, 0);

        // Skip the first pause and burst while the suppressor learns the noise; measure the
        // middle of each later segment, aligned for the delay.
        for (int seg = 2; seg < n / burst - 1; ++seg)
        {
            const int start = seg * burst + burst / 4;
            const float cut = test::rmsDb (x, start, burst / 2) - test::rmsDb (y, start + delay, burst / 2);
            if (seg % 2 == 0)
            {
                EXPECT_GE (cut, c.leastNoiseCutDb - 0.01f) << "amount " << c.amount << " pause " << seg;
                EXPECT_LE (cut, c.mostNoiseCutDb + 0.01f) << "amount " << c.amount << " pause " << seg;
            }
            else
            {
                EXPECT_NEAR (cut, 0.0f, 1.0f) << "amount " << c.amount << " burst " << seg;
            }
        }
    }
}

// A change of amount glides in over about 20 ms rather than stepping: on steady hiss the cut is
// barely started 1 ms after the change, about two thirds in after 20 ms and complete by 150 ms.
TEST (NeuralDenoiser, AmountChangesGlideOverTwentyMilliseconds)
{
    const int ms = (int)(rate / 1000.0);
    const int before = 2000 * ms, after = 300 * ms;
    const auto x = test::noise (before + after + delay, dbToAmp (-40.0f), 11);

    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (0.0f);
    auto first = test::toStereo (std::vector<float> (x.begin(), x.begin() + before));
    d.process (first);
    d.setAmount (100.0f);
    auto second = test::toStereo (std::vector<float> (x.begin() + before, x.end()));
    d.process (second);
    const auto y = test::channel (second, 0);

    // Share of the input removed over a window starting t ms after the change; the output lags
    // the input by one frame.
    auto cutAt = [&] (int t, int len)
    {
        const float in = std::pow (10.0f, test::rmsDb (x, before + t * ms - delay, len * ms) / 20.0f);
        const float out = std::pow (10.0f, test::rmsDb (y, t * ms, len * ms) / 20.0f);
        return 1.0f - out / in;
    };
    const float full = cutAt (200, 50);
    ASSERT_GT (full, 0.5f) << "the suppressor should remove most of steady hiss";
    EXPECT_LT (cutAt (0, 1), 0.1f * full);
    EXPECT_NEAR (cutAt (19, 2), 0.63f * full, 0.12f * full);
    EXPECT_NEAR (cutAt (150, 50), full, 0.05f * full);
}

TEST (NeuralDenoiser, SilenceIsNotAttenuatedAndOutputStaysFinite)
{
    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (100.0f);

    auto silent = test::toStereo (test::dc (4 * delay, 0.0f));
    d.process (silent);
    EXPECT_FLOAT_EQ (d.getFrameGain(), 1.0f);

    // One bad sample must not poison the suppressor for what follows.
    auto x = test::sine (440.0, rate, 20 * delay, 0.5f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[11] = std::numeric_limits<float>::infinity();
    auto b = test::toStereo (x);
    d.process (b);
    const auto y = test::channel (b, 0, 8 * delay);
    EXPECT_TRUE (test::allFinite (y));
    EXPECT_GT (test::rmsDb (y), -20.0f);
}
