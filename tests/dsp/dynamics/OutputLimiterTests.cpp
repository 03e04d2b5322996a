#include <gtest/gtest.h>

#include "dsp/dynamics/OutputLimiter.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

TEST (OutputLimiter, FullScaleSineEndsOnTheClamp)
{
    OutputLimiter limiter;
    limiter.prepare (test::processSpec (44100.0));
    auto buffer = test::toStereo (test::sine (1000.0, 44100.0, 44100, 1.0f));
    test::process (limiter, buffer);

    const auto tail = test::channel (buffer, 0, 22050);
    EXPECT_NEAR (test::peakDb (tail), 20.0f * std::log10 (OutputLimiter::clipLevel), 0.001f);
}

TEST (OutputLimiter, SteadyFullScaleDcSettlesAtCeilingThenClamp)
{
    OutputLimiter limiter;
    limiter.prepare (test::processSpec (48000.0));
    auto buffer = test::toStereo (test::dc (48000, 1.0f));
    test::process (limiter, buffer);
    EXPECT_NEAR (limiter.getEnvelopeDb(), 0.0f, 0.01f);
    EXPECT_NEAR (limiter.getGainDb(), -0.3f, 0.01f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 47999), OutputLimiter::clipLevel);
}

TEST (OutputLimiter, SingleSpikeAfterSilenceIsCaughtByTheClampAlone)
{
    OutputLimiter limiter;
    limiter.prepare (test::processSpec (44100.0));
    auto buffer = test::toStereo (test::impulse (4001, 4000, 1.0f));
    test::process (limiter, buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 4000), OutputLimiter::clipLevel);
    EXPECT_NEAR (limiter.getGainDb(), 0.0f, 0.001f);
    EXPECT_NEAR (limiter.getEnvelopeDb(), -92.7f, 0.2f);
}

TEST (OutputLimiter, QuietSignalPassesUntouchedAndSilenceStaysSilent)
{
    OutputLimiter limiter;
    limiter.prepare (test::processSpec (44100.0));
    const auto input = test::sine (440.0, 44100.0, 4410, 0.25f);
    auto buffer = test::toStereo (input);
    test::process (limiter, buffer);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), input[(size_t)i]);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    test::process (limiter, silence);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);
}

TEST (OutputLimiter, MonoMatchesEqualStereoAndExtraChannelsPass)
{
    OutputLimiter mono, stereo, quad;
    for (auto* l : {&mono, &stereo, &quad})
        l->prepare (test::processSpec (44100.0, 0));

    const auto input = test::sine (200.0, 44100.0, 2048, 1.5f);
    juce::AudioBuffer<float> m (1, 2048);
    m.copyFrom (0, 0, input.data(), 2048);
    auto s = test::toStereo (input);
    juce::AudioBuffer<float> q (4, 2048);
    for (int ch = 0; ch < 4; ++ch)
        q.copyFrom (ch, 0, input.data(), 2048);

    test::process (mono, m);
    test::process (stereo, s);
    test::process (quad, q);
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_FLOAT_EQ (m.getSample (0, i), s.getSample (0, i));
        ASSERT_FLOAT_EQ (q.getSample (3, i), input[(size_t)i]);
    }
}

TEST (OutputLimiter, UnpreparedLimiterScalesTheFirstSampleToTheCeiling)
{
    OutputLimiter limiter;
    float l = 0.5f, r = 0.5f; // -6 dB: the gain would be 0 dB, nothing to do
    limiter.processStereoSample (l, r);
    EXPECT_FLOAT_EQ (l, 0.5f);

    OutputLimiter loud;
    float a = 2.0f, b = 0.0f;
    loud.processStereoSample (a, b);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (a), -0.3f, 0.02f);
}

TEST (PeakLevel, Table)
{
    struct Case
    {
        float peak;
        float expectedDb;
    };
    for (const auto& c : {Case{0.0f, -100.0f}, Case{1.0f, 0.0f}, Case{0.5f, -6.0206f}, Case{1.0e-6f, -100.0f}})
    {
        juce::AudioBuffer<float> b (2, 16);
        b.clear();
        b.setSample (1, 7, -c.peak);
        EXPECT_NEAR (getPeakLevelDb (b), c.expectedDb, 0.001f) << c.peak;
    }

    juce::AudioBuffer<float> none;
    EXPECT_EQ (getPeakLevelDb (none), -100.0f);

    juce::AudioBuffer<float> flaggedClear (2, 16);
    flaggedClear.clear();
    EXPECT_EQ (getPeakLevelDb (flaggedClear), -100.0f);
}

// One non-finite sample reaching the last stage must neither leave the output nor
// wedge the followers (an infinite envelope would hold the gain at silence for good).
TEST (OutputLimiter, NonFiniteSamplesLeaveNothingBehind)
{
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()})
    {
        OutputLimiter limiter;
        limiter.prepare (test::processSpec (44100.0));
        auto buffer = test::toStereo (test::sine (440.0, 44100.0, 44100, 0.25f));
        buffer.setSample (0, 1000, bad);
        buffer.setSample (1, 2000, bad);
        test::process (limiter, buffer);

        EXPECT_TRUE (test::allFinite (buffer)) << bad;
        EXPECT_TRUE (std::isfinite (limiter.getEnvelopeDb()) && std::isfinite (limiter.getGainDb())) << bad;
        // A quiet sine is untouched again once the bad samples have passed.
        EXPECT_NEAR (test::peakDb (test::channel (buffer, 1, 22050)), 20.0f * std::log10 (0.25f), 0.01f) << bad;
    }
}

// However far above full scale a tone arrives (stage gains at their maxima ask for over 100 dB of
// reduction, float max for 771 dB), the limiter holds it at the ceiling and never mutes it, with
// denormals flushed to zero as on the audio thread. The block path and the per-sample path agree.
TEST (OutputLimiter, HotTonesAreHeldAtTheCeilingAndNeverMuted)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr double rate = 48000.0;
    constexpr int window = 480;
    const float ceilingPeakDb = 20.0f * std::log10 (OutputLimiter::clipLevel);
    struct Row
    {
        const char* name;
        float amplitude;
    };
    const Row rows[] = {{"+0 dBFS", 1.0f},
                        {"+40 dBFS", 1.0e2f},
                        {"+100 dBFS", 1.0e5f},
                        {"+200 dBFS", 1.0e10f},
                        {"+300 dBFS", 1.0e15f},
                        {"+400 dBFS", 1.0e20f},
                        {"float max", std::numeric_limits<float>::max()}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto input = test::sine (220.0, rate, (int)rate, row.amplitude);
        auto block = test::toStereo (input);
        OutputLimiter blockwise, samplewise;
        blockwise.prepare (test::processSpec (rate));
        samplewise.prepare (test::processSpec (rate));
        test::process (blockwise, block);

        const auto out = test::channel (block, 0);
        ASSERT_TRUE (test::allFinite (out));
        for (int i = 0; i < (int)input.size(); ++i)
        {
            float l = input[(size_t)i], r = input[(size_t)i];
            samplewise.processStereoSample (l, r);
            ASSERT_EQ (l, out[(size_t)i]) << "sample " << i;
        }
        EXPECT_NEAR (test::peakDb (out), ceilingPeakDb, 0.001f);
        // From the first window to the last the tone sounds at the ceiling: each window peaks
        // there, and its RMS is a sine's, 3 dB below the peak (more while the clamp squares the
        // onset).
        for (int start = 0; start + window <= (int)out.size(); start += window)
        {
            ASSERT_NEAR (test::peakDb (out, start, window), ceilingPeakDb, 0.05f) << "window at " << start;
            ASSERT_GT (test::rmsDb (out, start, window), ceilingPeakDb - 4.0f) << "window at " << start;
        }
    }
}
