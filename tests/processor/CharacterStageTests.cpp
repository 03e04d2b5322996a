#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

#include <cmath>
#include <complex>

namespace
{
// The timer thread only starts from the message loop, so without it no timer ever fires here.
using test::runMessageLoop;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct CharacterStageTest : ::testing::Test
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;

    void SetUp() override
    {
        test::neutralise (p);
        test::setParam (p, "character_active", 1.0f);
        test::setParam (p, "character_low_cut", 0.0f);
        test::setParam (p, "character_high_cut", 1.0f);
        for (const auto* id : {"character_low_gain", "character_mid_gain", "character_high_gain", "character_gain_db",
                               "character_air_gain", "character_eq_curve"})
            test::setParam (p, id, 0.0f);
    }

    void TearDown() override { p.setQualityMode (0); }

    // Level of a 1 kHz tone after the chain, in dB re. its input level.
    float toneGainDb (float amplitude = 0.01f)
    {
        const auto out = test::render (p, test::toStereo (test::sine (1000.0, rate, 24000, amplitude)), blockSize);
        return test::levelAtDb (test::channel (out, 0), 1000.0, rate, 12000, 12000) - 20.0f * std::log10 (amplitude);
    }

    // Lets the rebuild timer run and the audio side pick up and crossfade to the new
    // filter, then returns the chain's gain at 1 kHz measured from its impulse response.
    double studioGainDbOnceSettled (double wantedDb)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;
        double level = 0.0;

        for (int round = 0; round < 60; ++round)
        {
            runMessageLoop (20);
            for (int i = 0; i < 8; ++i)
            {
                // Taking a new response over must stay real-time safe.
                silence.clear();
                RealtimeGuard guard;
                p.processBlock (silence, midi);
                EXPECT_EQ (guard.allocations(), 0);
                EXPECT_EQ (guard.locks(), 0);
            }

            const auto out = test::render (p, test::toStereo (test::impulse (2048, 0, 0.05f)), blockSize);
            std::complex<double> sum = 0.0;
            const auto w = juce::MathConstants<double>::twoPi * 1000.0 / rate;
            for (int n = 0; n < out.getNumSamples(); ++n)
                sum += (double)out.getSample (0, n) * std::polar (1.0, -w * n);
            level = 20.0 * std::log10 (std::abs (sum) / 0.05); // small enough to stay clear of the limiter

            if (std::abs (level - wantedDb) < 0.1)
                break;
        }
        return level;
    }

    // The chain's gain at 1 kHz from the impulse response of one render, with no message loop.
    double studioGainDbNow()
    {
        const auto out = test::render (p, test::toStereo (test::impulse (2048, 0, 0.05f)), blockSize);
        std::complex<double> sum = 0.0;
        const auto w = juce::MathConstants<double>::twoPi * 1000.0 / rate;
        for (int n = 0; n < out.getNumSamples(); ++n)
            sum += (double)out.getSample (0, n) * std::polar (1.0, -w * n);
        return 20.0 * std::log10 (std::abs (sum) / 0.05);
    }
};
} // namespace

// An offline render has no timer to wait for: the settings that stand at prepare are in the
// first block, and a later change is in the block that follows it.
TEST_F (CharacterStageTest, StudioModeIsRightFromTheFirstBlockOffline)
{
    test::setParam (p, "character_mid_gain", 12.0f);
    p.setQualityMode (1);
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);
    EXPECT_NEAR (studioGainDbNow(), 12.0, 0.1);

    test::setParam (p, "character_mid_gain", -6.0f);
    EXPECT_NEAR (studioGainDbNow(), -6.0, 0.1);
    p.setNonRealtime (false);
}

TEST_F (CharacterStageTest, ModuleSwitchGatesEqAirAndGain)
{
    struct Case
    {
        const char* name;
        bool active;
        float midGainDb, airGain, moduleGainDb;
        float expectedDb;
    };
    const Case cases[] = {
        {"off: nothing applies", false, 12.0f, 100.0f, 12.0f, 0.0f},
        {"module gain", true, 0.0f, 0.0f, -6.0f, -6.0f},
        {"mid band at 1 kHz", true, 12.0f, 0.0f, 0.0f, 12.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::setParam (p, "character_active", c.active ? 1.0f : 0.0f);
        test::setParam (p, "character_mid_gain", c.midGainDb);
        test::setParam (p, "character_air_gain", c.airGain);
        test::setParam (p, "character_gain_db", c.moduleGainDb);
        p.prepareToPlay (rate, blockSize);
        EXPECT_NEAR (toneGainDb(), c.expectedDb, 0.1);
    }

    // Off means bit-exact, Air+ and a saturating curve included.
    test::setParam (p, "character_active", 0.0f);
    test::setParam (p, "character_eq_curve", 7.0f);
    test::setParam (p, "character_air_gain", 100.0f);
    p.prepareToPlay (rate, blockSize);
    const auto input = test::toStereo (test::noise (4096, 0.5f, 4));
    const auto out = test::render (p, input, blockSize);
    const int latency = p.getLatencySamples();
    EXPECT_EQ (test::channel (out, 0, latency), test::channel (input, 0, 0, input.getNumSamples() - latency));
}

TEST_F (CharacterStageTest, StudioModeFollowsTheSettingsWithoutTheCurveDrive)
{
    p.setQualityMode (1);
    p.prepareToPlay (rate, blockSize);
    runMessageLoop (250); // the rebuild that prepare leaves due has come and gone
    EXPECT_NEAR (studioGainDbOnceSettled (0.0), 0.0, 0.1);

    // A gain moved while Studio Mode runs reaches the linear-phase filter via the timer.
    test::setParam (p, "character_mid_gain", 12.0f);
    EXPECT_NEAR (studioGainDbOnceSettled (12.0), 12.0, 0.1);

    // "Amber Glow" saturates hard in the normal mode; Studio Mode leaves its drive out.
    test::setParam (p, "character_mid_gain", 0.0f);
    test::setParam (p, "character_eq_curve", 7.0f);
    studioGainDbOnceSettled (0.0);
    const auto loud = test::toStereo (test::sine (1000.0, rate, 9600, 0.9f));
    EXPECT_NEAR (test::peakDb (test::channel (test::render (p, loud, blockSize), 0), 4800), 20.0f * std::log10 (0.9f),
                 0.3f);

    p.setQualityMode (0);
    EXPECT_NEAR (test::peakDb (test::channel (test::render (p, loud, blockSize), 0), 4800),
                 20.0f * std::log10 (0.3317f), 0.3f);
}
