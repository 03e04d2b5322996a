#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

namespace
{
struct ChainTest : ::testing::Test
{
    test::CleanUserFolder clean;

    static int argMaxAbs (const std::vector<float>& x)
    {
        int best = 0;
        for (int i = 1; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }
};
} // namespace

TEST_F (ChainTest, NeutralSettingsPassTheVoiceBitExact)
{
    for (bool standalone : { false, true })
    {
        auto p = test::createProcessor (standalone);
        test::neutralise (*p);
        p->prepareToPlay (44100.0, 256);
        const auto input = test::toStereo (test::harmonicTone (220.0, 44100.0, 4410, 0.5f));
        const auto out = test::render (*p, input, 256);
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i)) << i;
    }
}

TEST_F (ChainTest, GainStagingInDecibels)
{
    struct Case
    {
        float inputDb, outputDb, expectedDb;
        bool controlOn;
        float controlGainDb;
    };
    const Case cases[] = {
        { 6.0f, 0.0f, 6.0f, false, 0.0f },   { -12.0f, 0.0f, -12.0f, false, 0.0f }, { 0.0f, -6.0f, -6.0f, false, 0.0f },
        { 3.0f, 3.0f, 6.0f, false, 0.0f },   { 0.0f, 0.0f, 0.0f, false, 24.0f },   // Control off: its gain does nothing
        { 0.0f, 0.0f, -6.0f, true, -6.0f },
    };
    for (const auto& c : cases)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "control_active", c.controlOn ? 1.0f : 0.0f);
        test::setParam (p, "global_input_gain_db", c.inputDb);
        test::setParam (p, "global_output_gain_db", c.outputDb);
        test::setParam (p, "control_gain_db", c.controlGainDb);
        p.prepareToPlay (48000.0, 512);
        const auto out = test::render (p, test::toStereo (test::sine (1000.0, 48000.0, 48000, 0.1f)), 512);
        const float level = test::levelAtDb (test::channel (out, 0), 1000.0, 48000.0, 24000);
        EXPECT_NEAR (level, -20.0f + c.expectedDb, 0.05f) << c.inputDb << " " << c.outputDb << " " << c.controlGainDb;
        EXPECT_NEAR (p.inputLevelDb.load(), -20.0f + c.inputDb, 0.1f);
        EXPECT_NEAR (p.outputLevelDb.load(), -20.0f + c.expectedDb, 0.1f);
    }
}

TEST_F (ChainTest, MuteSilencesTheVoiceAndMetersReadSilence)
{
    MivoraAudioProcessor p;
    test::setParam (p, "global_voice_mute", 1.0f);
    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (p.outputLevelDb.load(), -100.0f);
    const auto out = test::render (p, test::toStereo (test::sine (440.0, 44100.0, 4410)), 128);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (p.outputLevelDb.load(), -100.0f);
    EXPECT_GT (p.inputLevelDb.load(), -7.0f);
}

TEST_F (ChainTest, StandaloneInputRouting)
{
    struct Case
    {
        int source;
        float expectLeft, expectRight; // output amplitude of each side for input L = 0.5, R = 0.25
    };
    for (const auto& c : { Case { 0, 0.5f, 0.5f }, Case { 1, 0.25f, 0.25f }, Case { 2, 0.375f, 0.375f }, Case { 3, 0.0f, 0.0f } })
    {
        for (bool standalone : { true, false })
        {
            auto p = test::createProcessor (standalone);
            test::neutralise (*p);
            p->setInputSource (c.source);
            p->prepareToPlay (44100.0, 64);
            juce::AudioBuffer<float> block (2, 64);
            block.clear();
            for (int i = 0; i < 64; ++i)
            {
                block.setSample (0, i, 0.5f);
                block.setSample (1, i, 0.25f);
            }
            juce::MidiBuffer midi;
            p->processBlock (block, midi);
            if (standalone)
            {
                EXPECT_FLOAT_EQ (block.getSample (0, 10), c.expectLeft) << c.source;
                EXPECT_FLOAT_EQ (block.getSample (1, 10), c.expectRight) << c.source;
            }
            else
            {
                // The plug-in takes the host's stereo input as it comes.
                EXPECT_FLOAT_EQ (block.getSample (0, 10), 0.5f);
                EXPECT_FLOAT_EQ (block.getSample (1, 10), 0.25f);
            }
        }
    }
}

TEST_F (ChainTest, NoiseReductionDelayEqualsReportedLatency)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "control_active", 1.0f);
    test::setParam (p, "control_gate_mode", 1.0f);
    p.prepareToPlay (48000.0, 480);
    const int reported = p.getLatencySamples();

    const auto out = test::render (p, test::toStereo (test::impulse (9600, 1000, 0.5f)), 480);
    const int peakAt = argMaxAbs (test::channel (out, 0)) - 1000;
    // The oversampler's fractional part is not counted, so its filter's peak may sit one sample late.
    EXPECT_GE (peakAt, reported);
    EXPECT_LE (peakAt, reported + 1);
}

TEST_F (ChainTest, EmptyBlockDoesNothing)
{
    MivoraAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (ChainTest, LimiterHoldsFullScaleInputUnderTheCeiling)
{
    MivoraAudioProcessor p;
    test::setParam (p, "global_input_gain_db", 12.0f);
    test::setParam (p, "global_output_gain_db", 12.0f);
    p.prepareToPlay (44100.0, 512);
    const auto out = test::render (p, test::toStereo (test::sine (300.0, 44100.0, 44100, 1.0f)), 512);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 0.9647819f);
    EXPECT_NEAR (p.outputLevelDb.load(), -0.311f, 0.01f);
}

TEST_F (ChainTest, StudioModeDelaysByExactlyTheReportedLatency)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "control_active", 1.0f); // the oversampler's part of the latency is real only with Control on
    test::setParam (p, "character_active", 1.0f);
    test::setParam (p, "character_low_gain", 6.0f);
    p.setQualityMode (1);
    p.prepareToPlay (48000.0, 256);
    const int reported = p.getLatencySamples();

    // Let the rebuild timer design the filter, then let the audio side take it over.
    juce::AudioBuffer<float> silence (2, 256);
    juce::MidiBuffer midi;
    for (int round = 0; round < 20; ++round)
    {
        juce::Thread::sleep (20);
        juce::Timer::callPendingTimersSynchronously();
        silence.clear();
        RealtimeGuard guard;
        p.processBlock (silence, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }

    const auto out = test::render (p, test::toStereo (test::impulse (4096, 100, 0.5f)), 256);
    const int peakAt = argMaxAbs (test::channel (out, 0)) - 100;
    EXPECT_GE (peakAt, reported);
    EXPECT_LE (peakAt, reported + 1);
    EXPECT_GT (test::peakDb (test::channel (out, 0)), -12.0f);
    p.setQualityMode (0);
}
