/*
 * Tests the whole MivoraAudioProcessor chain end to end, from input routing and gain staging to
 * latency, tails, pitch shifters, meters and bad input. Each test builds its own processor,
 * usually sets it neutral with test::neutralise, sets parameters by id with test::setParam before
 * prepareToPlay, renders synthetic signals through test::render in fixed blocks and checks channel
 * 0. Expected levels are worked from the signal amplitude: a sine of amplitude 0.1 sits at -20
 * dBFS, so each gain in dB adds straight onto -20. The Studio Mode tests set quality mode 1 and
 * set it back to 0 before they end.
 */
#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

namespace
{
// Each test owns a CleanUserFolder for its whole run, so every processor starts from the same user
// folder.
struct ChainTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using test::argMaxAbs;
} // namespace

// With neutral settings, both the plug-in and the standalone processor must give back the 220 Hz
// tone unchanged, shifted only by the reported latency. ASSERT_EQ on floats demands bit-exact
// samples, not just closeness.
TEST_F (ChainTest, NeutralSettingsPassTheVoiceBitExact)
{
    for (bool standalone : {false, true})
    {
        auto p = test::createProcessor (standalone);
        test::neutralise (*p);
        p->prepareToPlay (44100.0, 256);
        const auto input = test::toStereo (test::harmonicTone (220.0, 44100.0, 4410, 0.5f));
        const auto out = test::render (*p, input, 256);
        // Only as late as the host is told.
        const int latency = p->getLatencySamples();
        // The last `latency` input samples have no matching output inside the rendered length, so
        // the loop stops before them.
        for (int i = 0; i + latency < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i + latency), input.getSample (0, i)) << i;
    }
}

// The output level must be the sum of the input, output and Control gains in dB. Control's gain
// counts only while Control is on.
TEST_F (ChainTest, GainStagingInDecibels)
{
    struct Case
    {
        float inputDb, outputDb, expectedDb;
        bool controlOn;
        float controlGainDb;
    };
    // Worked rows: +3 in and +3 out give +6. Control off with +24 gives 0. Control on with -6
    // gives -6.
    const Case cases[] = {
        {6.0f, 0.0f, 6.0f, false, 0.0f},  {-12.0f, 0.0f, -12.0f, false, 0.0f}, {0.0f, -6.0f, -6.0f, false, 0.0f},
        {3.0f, 3.0f, 6.0f, false, 0.0f},  {0.0f, 0.0f, 0.0f, false, 24.0f}, // Control off: its gain does nothing
        {0.0f, 0.0f, -6.0f, true, -6.0f},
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
        // The 1000 Hz sine at amplitude 0.1 is -20 dBFS, so the first row (+6 in) should read -14
        // dB.
        const auto out = test::render (p, test::toStereo (test::sine (1000.0, 48000.0, 48000, 0.1f)), 512);
        const float level = test::levelAtDb (test::channel (out, 0), 1000.0, 48000.0, 24000);
        EXPECT_NEAR (level, -20.0f + c.expectedDb, 0.05f) << c.inputDb << " " << c.outputDb << " " << c.controlGainDb;
        // The input meter shows the level after the input gain only. The output meter must match
        // the level measured on the output.
        EXPECT_NEAR (p.getInputLevelDb(), -20.0f + c.inputDb, 0.1f);
        EXPECT_NEAR (p.getOutputLevelDb(), -20.0f + c.expectedDb, 0.1f);
    }
}

// Mute silences the output completely, and the output meter reads its -100 dB floor, even straight
// after prepareToPlay. The input meter still shows the sine, so muting acts after the input stage.
TEST_F (ChainTest, MuteSilencesTheVoiceAndMetersReadSilence)
{
    MivoraAudioProcessor p;
    test::setParam (p, "global_voice_mute", 1.0f);
    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (p.getOutputLevelDb(), -100.0f);
    const auto out = test::render (p, test::toStereo (test::sine (440.0, 44100.0, 4410)), 128);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (p.getOutputLevelDb(), -100.0f);
    EXPECT_GT (p.getInputLevelDb(), -7.0f);
}

// Each row pairs an input source with the output level expected on both sides for a constant left
// input of 0.5 and right input of 0.25.
TEST_F (ChainTest, StandaloneInputRouting)
{
    struct Case
    {
        int source;
        float expectLeft, expectRight; // output amplitude of each side for input L = 0.5, R = 0.25
    };
    // Sources 0 to 3 give left only, right only, the average ((0.5 + 0.25) / 2 = 0.375) and
    // nothing.
    for (const auto& c : {Case{0, 0.5f, 0.5f}, Case{1, 0.25f, 0.25f}, Case{2, 0.375f, 0.375f}, Case{3, 0.0f, 0.0f}})
    {
        for (bool standalone : {true, false})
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
            // Only the standalone processor routes the chosen source onto both channels. The
            // plug-in ignores setInputSource.
            if (standalone)
            {
                // The input is constant, so any sample past the chain's latency reads the routed
                // value. Sample 10 is the one checked.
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

// At its own 48 kHz and resampled for it at other rates, the noise reduction delays the voice by
// exactly what the host is told: an impulse at amount 0, and a noisy syllabic voice while it cuts
// the noise (found by correlation, where its gain changes cannot move the peak).
TEST_F (ChainTest, NoiseReductionDelayEqualsReportedLatency)
{
    // This runs at 48 kHz and at two rates the noise reduction is resampled for. The reported
    // latency must exceed 10 ms, which is 480 samples at 48 kHz.
    for (const double rate : {48000.0, 44100.0, 96000.0})
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "control_active", 1.0f);
        test::setParam (p, "control_gate_mode", 1.0f);
        p.prepareToPlay (rate, 480);
        const int reported = p.getLatencySamples();
        EXPECT_GT (reported, (int)(rate * 0.01));

        // The impulse sits at sample 1000, so the output peak's index minus 1000 is the chain's
        // delay.
        const auto out = test::render (p, test::toStereo (test::impulse ((int)(rate * 0.2), 1000, 0.5f)), 480);
        const int peakAt = argMaxAbs (test::channel (out, 0)) - 1000;
        // The oversampler's fractional part is not counted, so its filter's peak may sit one sample late.
        EXPECT_GE (peakAt, reported);
        EXPECT_LE (peakAt, reported + 1);

        // A second processor at amount 80 makes the gate really cut. This checks that its gain
        // changes leave the delay unchanged.
        MivoraAudioProcessor q;
        test::neutralise (q);
        test::setParam (q, "control_active", 1.0f);
        test::setParam (q, "control_gate_mode", 1.0f);
        test::setParam (q, "control_gate_amount", 80.0f);
        q.prepareToPlay (rate, 480);
        const int n = (int)(rate * 2.0);
        auto voice = test::harmonicTone (170.0, rate, n, 0.3f);
        const auto hiss = test::pinkNoise (n, -35.0f, 53);
        for (int i = 0; i < n; ++i)
        {
            // sin(4πi/rate) is a 2 Hz wave. Keeping only its positive half gives 250 ms syllables
            // separated by 250 ms of pink noise alone at -35 dB.
            const double syllable = std::sin (juce::MathConstants<double>::pi * 4.0 * i / rate);
            voice[(size_t)i] = voice[(size_t)i] * (float)(syllable > 0.0 ? syllable : 0.0) + hiss[(size_t)i];
        }
        const auto y = test::channel (test::render (q, test::toStereo (voice), 480), 0);
        // Half a second of input from the midpoint is matched against the output from the same
        // point. The lag is searched up to 30 ms.
        const int from = n / 2;
        const std::vector<float> x (voice.begin() + from, voice.begin() + from + (int)(rate * 0.5));
        const std::vector<float> later (y.begin() + from, y.end());
        const int delay = test::delayByCorrelation (x, later, (int)(rate * 0.03));
        EXPECT_GE (delay, reported);
        EXPECT_LE (delay, reported + 1);
    }
}

// Even a zero-sample block must clear the incoming MIDI, so the note-on added here must be gone
// afterwards.
TEST_F (ChainTest, EmptyBlockDoesNothing)
{
    MivoraAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    p.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());
}

// A full-scale sine pushed +24 dB in total must stay under 0.9647819. That is 20·log10(0.9647819)
// ≈ -0.311 dBFS, the same figure the output meter must read.
TEST_F (ChainTest, LimiterHoldsFullScaleInputUnderTheCeiling)
{
    MivoraAudioProcessor p;
    test::setParam (p, "global_input_gain_db", 12.0f);
    test::setParam (p, "global_output_gain_db", 12.0f);
    p.prepareToPlay (44100.0, 512);
    const auto out = test::render (p, test::toStereo (test::sine (300.0, 44100.0, 44100, 1.0f)), 512);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 0.9647819f);
    EXPECT_NEAR (p.getOutputLevelDb(), -0.311f, 0.01f);
}

// Control is on for the oversampler's share of the latency, and Character's +6 dB low gain makes
// the equaliser do real work in Studio Mode.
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

    // The filter designed at prepare is taken over by the audio side within its first blocks.
    juce::AudioBuffer<float> silence (2, 256);
    juce::MidiBuffer midi;
    // Twenty silent blocks with 5 ms pauses leave time for the new filter to be handed over. Under
    // RealtimeGuard, every one of them must run with zero allocations and zero locks.
    for (int round = 0; round < 20; ++round)
    {
        juce::Thread::sleep (5);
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
    // The impulse is 0.5 (-6 dB). Its peak must stay above -12 dB, so the delayed impulse is still
    // clearly there.
    EXPECT_GT (test::peakDb (test::channel (out, 0)), -12.0f);
    // Puts quality mode back to 0.
    p.setQualityMode (0);
}

// The reverb tail is checked twice: once with only the reverb switched off, and once with the
// whole Atmosphere module switched off.
TEST_F (ChainTest, ReverbTailRingsOutAfterSwitchOffAndMetersFollow)
{
    for (const char* switchOff : {"atmosphere_reverb_on", "atmosphere_active"})
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "atmosphere_active", 1.0f);
        test::setParam (p, "atmosphere_reverb_amount", 100.0f);
        test::setParam (p, "atmosphere_reverb_decay", 6.0f);
        // The module gain must not apply to a tail that rings on after the whole module is off.
        test::setParam (p, "atmosphere_gain_db", juce::String (switchOff) == "atmosphere_active" ? -24.0f : 0.0f);
        p.prepareToPlay (48000.0, 480);

        // One second of noise must reach the send input meter above -20 dB and return from the
        // reverb above -60 dB.
        test::render (p, test::toStereo (test::noise (48000, 0.3f)), 480);
        EXPECT_GT (p.getReverbSendInDb(), -20.0f);
        EXPECT_GT (p.getReverbSendOutDb(), -60.0f);

        test::setParam (p, switchOff, 0.0f);
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        const auto tail = test::render (p, silence, 480);
        // After the switch-off, nothing is sent in any more, so the send input meter reads its
        // -100 dB floor.
        EXPECT_EQ (p.getReverbSendInDb(), -100.0f) << switchOff;
        // The tail is heard after the switch-off, unscaled by the module gain, and decays.
        const float early = test::rmsDb (test::channel (tail, 0), 0, 4800);
        // The early window is the first 100 ms of the silent second, and the late one starts at
        // 0.8 s. The tail must fall by more than 6 dB between them.
        const float late = test::rmsDb (test::channel (tail, 0), 38400, 4800);
        EXPECT_GT (early, -40.0f) << switchOff;
        EXPECT_LT (late, early - 6.0f) << switchOff;
    }
}

TEST_F (ChainTest, DelayEchoesTheReverberatedVoiceAtTheTempo)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "atmosphere_active", 1.0f);
    test::setParam (p, "atmosphere_reverb_on", 0.0f);
    test::setParam (p, "atmosphere_delay_amount", 100.0f);
    test::setParam (p, "atmosphere_bpm", 120.0f);
    // A quarter note at 120 BPM is 0.5 s, which is 24000 samples at 48 kHz.
    test::setParam (p, "atmosphere_delay_rate", 1.0f); // 1/4 at 120 BPM: 500 ms
    p.prepareToPlay (48000.0, 512);
    const auto input = test::toStereo (test::impulse (48000, 1000, 0.5f));

    // The block holding the impulse shows it on the send meter; later blocks read silence.
    juce::AudioBuffer<float> head (input);
    // The first 1024 samples are two 512 blocks. The impulse at sample 1000 falls in the second
    // block, the last one rendered, so the send meter shows 0.5, which is -6.02 dB.
    head.setSize (2, 1024, true);
    test::render (p, head, 512);
    EXPECT_NEAR (p.getDelaySendInDb(), -6.02f, 0.05f);

    // The same processor renders again, this time the full second.
    const auto out = test::render (p, input, 512);
    // Reading from sample 2000 on skips the dry impulse near 1000, so the largest peak is the
    // echo. Its index minus the impulse position must be 24000 plus the latency, within 2 samples.
    const auto left = test::channel (out, 0, 2000);
    EXPECT_NEAR (argMaxAbs (left) + 2000 - 1000, 24000 + p.getLatencySamples(), 2);
}

TEST_F (ChainTest, PowerRunsBeforeOrAfterAtmosphere)
{
    // "Grit Amp" saturates: before Atmosphere the reverb hears the driven voice; after it, the
    // reverb return is driven too. Either way the result differs from Power off, and the two
    // placements differ from each other.
    auto renderWith = [] (bool powerOn, bool post)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "atmosphere_active", 1.0f);
        test::setParam (p, "atmosphere_reverb_amount", 80.0f);
        test::setParam (p, "power_active", powerOn ? 1.0f : 0.0f);
        test::setParam (p, "power_preset_type", 4.0f); // "Grit Amp"
        test::setParam (p, "power_amount", 100.0f);
        test::setParam (p, "power_intensity", 100.0f);
        test::setParam (p, "power_post_atmosphere", post ? 1.0f : 0.0f);
        p.prepareToPlay (44100.0, 256);
        return test::render (p, test::toStereo (test::sine (220.0, 44100.0, 22050, 0.8f)), 256);
    };
    // Three renders of an 0.8 sine: Power off, Power before Atmosphere, and Power after
    // Atmosphere.
    const auto off = renderWith (false, false);
    const auto pre = renderWith (true, false);
    const auto post = renderWith (true, true);
    auto differs = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float d = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return d;
    };
    // Grit Amp at full amount must move some sample by more than 0.01. The two placements must
    // differ by more than 0.001.
    EXPECT_GT (differs (off, pre), 0.01f);
    EXPECT_GT (differs (pre, post), 0.001f);
}

// With Motion on the bus mix, the effect is added beside the dry voice instead of replacing it.
TEST_F (ChainTest, MotionBusMixAddsTheEffectInParallel)
{
    auto renderWith = [] (float amount, float gainDb)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "motion_active", 1.0f);
        test::setParam (p, "motion_bus_mix", 1.0f);
        test::setParam (p, "motion_amount", amount);
        test::setParam (p, "motion_gain_db", gainDb);
        test::setParam (p, "motion_preset_type", 3.0f); // Sweep
        p.prepareToPlay (44100.0, 512);
        return test::render (p, test::toStereo (test::sine (1000.0, 44100.0, 8820, 0.1f)), 512);
    };
    // Amount 0 adds nothing of the effect, yet the Motion gain still applies.
    const auto skipped = renderWith (0.0f, -6.0f);
    // The Motion gain of -6 still applies at amount 0: -20 - 6.02 = -26.02 dB at 1000 Hz.
    EXPECT_NEAR (test::levelAtDb (test::channel (skipped, 0), 1000.0, 44100.0), -26.02f, 0.05f);
    // Amount 100: the dry voice at full level plus the processed copy.
    const auto full = renderWith (100.0f, 0.0f);
    // At amount 100, the dry voice plus the effect copy must be more than 1 dB louder than the
    // plain sine.
    EXPECT_GT (test::rmsDb (test::channel (full, 0), 4410),
               test::rmsDb (test::sine (1000.0, 44100.0, 4410, 0.1f)) + 1.0f);
}

TEST_F (ChainTest, StageShiftersFollowTheirSwitches)
{
    struct Case
    {
        const char* on;
        const char* amount;
        double ratio;
    };
    // The ratios are equal-tempered: +8 semitones (≈1.587, so 200 Hz becomes ≈317.5 Hz), +5
    // semitones and -5 semitones.
    const Case cases[] = {
        {"stage_chipmunk_on", "stage_chipmunk_amount", std::pow (2.0, 8.0 / 12.0)},
        {"stage_male_to_female_on", "stage_male_to_female_amount", std::pow (2.0, 5.0 / 12.0)},
        {"stage_female_to_male_on", "stage_female_to_male_amount", std::pow (2.0, -5.0 / 12.0)},
    };
    for (const auto& c : cases)
    {
        for (bool on : {false, true})
        {
            MivoraAudioProcessor p;
            test::neutralise (p);
            test::setParam (p, c.on, on ? 1.0f : 0.0f);
            test::setParam (p, c.amount, 100.0f);
            p.prepareToPlay (44100.0, 512);
            const auto out = test::render (p, test::toStereo (test::harmonicTone (200.0, 44100.0, 44100, 0.3f)), 512);
            const double f0 = test::fundamentalHz (test::channel (out, 0), 44100.0, 80.0, 1000.0, 22050, 8192);
            // When on, the pitch must be within 1% of the shifted value. When off, it must stay
            // within 1 Hz of 200.
            EXPECT_NEAR (f0, on ? 200.0 * c.ratio : 200.0, on ? 200.0 * c.ratio * 0.01 : 1.0) << c.on << " " << on;
        }
    }
}

// After Spooky is switched off, the first 100 ms of the following silence must still ring above
// -50 dB.
TEST_F (ChainTest, SpookyTailStaysAfterSwitchOff)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "stage_spooky_on", 1.0f);
    p.prepareToPlay (48000.0, 480);
    test::render (p, test::toStereo (test::harmonicTone (200.0, 48000.0, 48000, 0.3f)), 480);

    test::setParam (p, "stage_spooky_on", 0.0f);
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    const auto tail = test::render (p, silence, 480);
    EXPECT_GT (test::rmsDb (test::channel (tail, 0), 0, 4800), -50.0f);
}

TEST_F (ChainTest, InstrumentSoundsOnlyInTheStandaloneAndIsMutedWithTheVoice)
{
    struct Case
    {
        bool standalone, mute;
        float outputDb;
        float expectedDb; // instrument level at its frequency, or below -90 for silence
    };
    // Expected instrument levels: silent in the plug-in. In the standalone, -20 dB from the 0.1
    // sine, then -26 dB with -6 dB output gain, and silent when the voice is muted.
    const Case cases[] = {{false, false, 0.0f, -200.0f},
                          {true, false, 0.0f, -20.0f},
                          {true, false, -6.0f, -26.0f},
                          {true, true, 0.0f, -200.0f}};
    for (const auto& c : cases)
    {
        auto p = test::createProcessor (c.standalone);
        test::neutralise (*p);
        test::setParam (*p, "instrument_on", 1.0f);
        test::setParam (*p, "instrument_reverb_mix", 0.0f);
        test::setParam (*p, "instrument_eq_active", 0.0f);
        test::setParam (*p, "instrument_preamp_active", 0.0f);
        test::setParam (*p, "global_output_gain_db", c.outputDb);
        test::setParam (*p, "global_voice_mute", c.mute ? 1.0f : 0.0f);
        // Source 3 feeds no voice, so only the instrument, whose source 1 is input channel index
        // 1, can reach the output.
        p->setInputSource (3);      // no voice
        p->setInstrumentSource (1); // instrument on channel 2
        p->prepareToPlay (48000.0, 480);

        juce::AudioBuffer<float> input (2, 48000);
        input.clear();
        const auto tone = test::sine (700.0, 48000.0, 48000, 0.1f);
        input.copyFrom (1, 0, tone.data(), 48000);
        const auto out = test::render (*p, input, 480);
        const float level = test::levelAtDb (test::channel (out, 0), 700.0, 48000.0, 24000);
        // Any expected level below -90 dB stands for silence and is checked as an upper bound.
        if (c.expectedDb < -90.0f)
            EXPECT_LT (level, -90.0f) << c.standalone << c.mute;
        else
            EXPECT_NEAR (level, c.expectedDb, 0.5f) << c.standalone << c.mute << c.outputDb;
    }
}

// The same settings rendered in blocks of 1, 37 and 300 samples must match 512-sample blocks
// within 1e-4 on every sample.
TEST_F (ChainTest, ShortBlocksMatchWholeBlocks)
{
    auto renderWith = [] (int block)
    {
        MivoraAudioProcessor p;
        test::setParam (p, "atmosphere_reverb_amount", 50.0f);
        test::setParam (p, "atmosphere_delay_amount", 50.0f);
        test::setParam (p, "stage_super_reverb_on", 1.0f);
        test::setParam (p, "stage_spooky_on", 1.0f);
        test::setParam (p, "control_compressor_macro", 50.0f);
        test::setParam (p, "pitcher_active", 0.0f); // its corrections land on block boundaries
        p.prepareToPlay (44100.0, 512);
        return test::render (p, test::toStereo (test::harmonicTone (180.0, 44100.0, 22050, 0.4f)), block);
    };
    const auto whole = renderWith (512);
    for (int block : {1, 37, 300})
    {
        const auto pieces = renderWith (block);
        float diff = 0.0f;
        for (int i = 0; i < whole.getNumSamples(); ++i)
            diff = std::max (diff, std::abs (whole.getSample (0, i) - pieces.getSample (0, i)));
        EXPECT_LT (diff, 1.0e-4f) << block;
    }
}

// A NaN on the left at sample 100 and an infinity on the right at sample 300 must leave every
// output sample finite. The voice must still be heard above -20 dB.
TEST_F (ChainTest, NonFiniteInputSamplesDoNotPoisonTheChain)
{
    MivoraAudioProcessor p;
    test::setParam (p, "control_compressor_macro", 80.0f);
    test::setParam (p, "atmosphere_reverb_amount", 50.0f);
    p.prepareToPlay (44100.0, 256);
    auto input = test::toStereo (test::harmonicTone (220.0, 44100.0, 4410, 0.4f));
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 300, std::numeric_limits<float>::infinity());
    const auto out = test::render (p, input, 256);
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_GT (test::rmsDb (test::channel (out, 0), 2205), -20.0f);
}

// Each module's gain (and Air+) belongs to the module: it applies only while the module is on.
TEST_F (ChainTest, ModuleGainsApplyOnlyWhileTheirModuleIsOn)
{
    struct Case
    {
        const char* active;
        const char* control; // the setting under test
        float value;
        float expectedOnDb; // level change it makes while the module is on
    };
    // A NaN in expectedOnDb marks Air+, whose level change is its own. For it, only an audible
    // change of more than 0.1 dB is required.
    const Case cases[] = {
        {"control_active", "control_gain_db", 6.0f, 6.0f},
        {"character_active", "character_gain_db", 6.0f, 6.0f},
        {"character_active", "character_air_gain", 100.0f, std::nanf ("")}, // audible, amount its own
        {"atmosphere_active", "atmosphere_gain_db", -6.0f, -6.0f},
        {"power_active", "power_gain_db", 6.0f, 6.0f},
        {"motion_active", "motion_gain_db", -6.0f, -6.0f},
    };
    auto renderWith = [] (const Case& c, bool on, bool set)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, c.active, on ? 1.0f : 0.0f);
        // Reverb and delay are off, so the Atmosphere row measures its gain alone.
        test::setParam (p, "atmosphere_reverb_on", 0.0f);
        test::setParam (p, "atmosphere_delay_on", 0.0f);
        if (set)
            test::setParam (p, c.control, c.value);
        p.prepareToPlay (48000.0, 512);
        const auto input = test::toStereo (test::harmonicTone (1000.0, 48000.0, 24000, 0.1f));
        return test::render (p, input, 512);
    };
    for (const auto& c : cases)
    {
        const auto offPlain = renderWith (c, false, false);
        const auto offSet = renderWith (c, false, true);
        // While the module is off, setting its control must leave the output identical sample for
        // sample.
        for (int i = 0; i < offPlain.getNumSamples(); ++i)
            ASSERT_EQ (offPlain.getSample (0, i), offSet.getSample (0, i)) << c.control << " acts while off";

        // The RMS is taken over the second half, samples 12000 to 24000 of the render.
        const float plainDb = test::rmsDb (test::channel (renderWith (c, true, false), 0, 12000, 12000));
        const float setDb = test::rmsDb (test::channel (renderWith (c, true, true), 0, 12000, 12000));
        if (std::isnan (c.expectedOnDb))
            EXPECT_GT (std::abs (setDb - plainDb), 0.1f) << c.control << " does nothing while on";
        else
            EXPECT_NEAR (setDb - plainDb, c.expectedOnDb, 0.05f) << c.control;
    }
}

// In Studio Mode a Character move reaches the sound through the equaliser's rebuild, which
// only the chain's change report can ask for.
TEST_F (ChainTest, StudioModeFollowsACharacterMove)
{
    // Only Character is on, so any level change at 100 Hz comes from its equaliser.
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "character_active", 1.0f);
    p.setQualityMode (1);
    p.prepareToPlay (48000.0, 256);

    const auto input = test::toStereo (test::sine (100.0, 48000.0, 24000, 0.1f));
    const float inputDb = test::levelAtDb (test::channel (input, 0), 100.0, 48000.0, 12000);
    auto levelAt100Hz = [&p, &input]
    {
        const auto out = test::render (p, input, 256);
        return test::levelAtDb (test::channel (out, 0), 100.0, 48000.0, 12000);
    };
    // The equaliser's design arrives from its timer and background loader: keep the audio side
    // running while the message thread is served, until the sound shows it.
    auto soundReaches = [&p, &levelAt100Hz] (auto wanted)
    {
        // Each poll processes a silent block, then renders the tone and tests the level. It gives
        // up after the 20000 limit passed to waitUntil.
        return test::waitUntil (
            [&]
            {
                juce::AudioBuffer<float> silence (2, 256);
                juce::MidiBuffer midi;
                silence.clear();
                p.processBlock (silence, midi);
                return wanted (levelAt100Hz());
            },
            20000);
    };

    float flat = 0.0f;
    // First the flat equaliser must arrive, bringing 100 Hz within 1 dB of the input level.
    ASSERT_TRUE (soundReaches (
        [&] (float db)
        {
            flat = db;
            return std::abs (db - inputDb) < 1.0f;
        }))
        << "flat Character EQ reads " << flat << " dB against " << inputDb << " dB in";
    test::setParam (p, "character_low_cut", 0.5f); // about 630 Hz
    float cut = 0.0f;
    // After the low cut, 100 Hz must fall more than 10 dB below the flat reading.
    EXPECT_TRUE (soundReaches (
        [&] (float db)
        {
            cut = db;
            return db < flat - 10.0f;
        }))
        << "100 Hz stays at " << cut << " dB after the low cut against " << flat << " dB flat";
    p.setQualityMode (0);
}

// With Character off in Studio Mode, the impulse must still come out between the reported latency
// and one sample after it.
TEST_F (ChainTest, StudioModeWithCharacterOffStillDelaysByTheReportedLatency)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "control_active", 1.0f);
    p.setQualityMode (1);
    p.prepareToPlay (48000.0, 256);
    const int reported = p.getLatencySamples();
    const auto out = test::render (p, test::toStereo (test::impulse (4096, 100, 0.5f)), 256);
    const int peakAt = argMaxAbs (test::channel (out, 0)) - 100;
    EXPECT_GE (peakAt, reported);
    EXPECT_LE (peakAt, reported + 1);
    p.setQualityMode (0);
}

// For each shifter, the voice is played, the shifter is switched off over 0.1 s of silence, then
// switched on again over silence.
TEST_F (ChainTest, ShiftersSwitchedOnAgainStartWithoutOldAudio)
{
    for (const char* effect : {"stage_chipmunk_on", "stage_male_to_female_on", "stage_female_to_male_on"})
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, effect, 1.0f);
        p.prepareToPlay (44100.0, 512);
        test::render (p, test::toStereo (test::harmonicTone (200.0, 44100.0, 22050, 0.5f)), 512);

        test::setParam (p, effect, 0.0f);
        juce::AudioBuffer<float> silence (2, 4410);
        silence.clear();
        test::render (p, silence, 512);

        // Switched on again over silence: nothing of the earlier voice may come back.
        test::setParam (p, effect, 1.0f);
        const auto out = test::render (p, silence, 512);
        // Anything above 1e-6 in that output would be the earlier voice coming back.
        EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 1.0e-6f) << effect;
    }
}

TEST_F (ChainTest, NonFiniteParameterValuesActAsTheirDefaults)
{
    MivoraAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    // NaN is stored straight into the raw parameter values, skipping each parameter's range. The
    // chain must still give finite output with the voice above -30 dB.
    for (const auto* id : {"global_output_gain_db", "control_gain_db", "character_low_gain", "atmosphere_bpm",
                           "motion_intensity", "power_intensity", "instrument_reverb_param1"})
        p.getValueTreeState().getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    const auto input = test::toStereo (test::harmonicTone (220.0, 44100.0, 8820, 0.3f));
    const auto out = test::render (p, input, 256);
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_GT (test::rmsDb (test::channel (out, 0), 4410), -30.0f);
}
