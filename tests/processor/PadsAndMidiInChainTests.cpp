#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

#include "processor/MivoraAudioProcessor.h"
#include "core/UserSettings.h"
#include "soundboard/HostilePadFiles.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

namespace
{
// A WAV file of a steady 440 Hz sine at amplitude 0.2, written into the test's HOME.
juce::File writeToneFile()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pad-tone.wav");
    const auto tone = test::sine (440.0, 48000.0, 96000, 0.2f);
    juce::AudioBuffer<float> data (1, (int)tone.size());
    data.copyFrom (0, 0, tone.data(), (int)tone.size());
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
    return file;
}

struct PadsInChain : ::testing::Test
{
    test::CleanUserFolder clean;
};
} // namespace

TEST_F (PadsInChain, PadsIgnoreMuteAndOutputGainButNotTheLimiter)
{
    struct Case
    {
        bool mute;
        float outputDb;
        float padGainDb;
        float expectedDb; // level at 440 Hz
    };
    const float toneDb = 20.0f * std::log10 (0.2f);
    const Case cases[] = {
        {false, 0.0f, 0.0f, toneDb},
        {true, 0.0f, 0.0f, toneDb},    // muted voice, the pad still sounds
        {false, -12.0f, 0.0f, toneDb}, // output gain does not lower pads
        {true, -12.0f, 6.0f, toneDb + 6.0f},
    };
    const auto file = writeToneFile();
    for (const auto& c : cases)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        test::setParam (p, "global_voice_mute", c.mute ? 1.0f : 0.0f);
        test::setParam (p, "global_output_gain_db", c.outputDb);
        p.prepareToPlay (48000.0, 480);
        ASSERT_TRUE (p.getSoundboard().loadPadFile (0, file));
        p.getSoundboard().setPadGain (0, c.padGainDb);
        p.getSoundboard().triggerPad (0);

        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        const auto out = test::render (p, silence, 480);
        EXPECT_NEAR (test::levelAtDb (test::channel (out, 0), 440.0, 48000.0, 4800, 38400), c.expectedDb, 0.2f)
            << c.mute << " " << c.outputDb << " " << c.padGainDb;
    }

    // A pad far over full scale is still caught by the limiter.
    MivoraAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (p.getSoundboard().loadPadFile (0, file));
    ASSERT_TRUE (p.getSoundboard().loadPadFile (1, file));
    p.getSoundboard().setPadGain (0, 12.0f);
    p.getSoundboard().setPadGain (1, 12.0f);
    p.getSoundboard().triggerPad (0);
    p.getSoundboard().triggerPad (1);
    auto loud = test::toStereo (test::sine (440.0, 48000.0, 9600, 0.9f));
    const auto out = test::render (p, loud, 480);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 0.9647819f);
}

TEST_F (PadsInChain, LearnedMidiNoteTriggersAPadFromTheAudioThread)
{
    const auto file = writeToneFile();
    MivoraAudioProcessor p;
    test::neutralise (p);
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (p.getSoundboard().loadPadFile (3, file));

    p.getMidiLearn().startLearningPad (3);
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;

    auto run = [&] (const juce::MidiMessage& message)
    {
        midi.clear();
        midi.addEvent (message, 0);
        block.clear();
        RealtimeGuard guard;
        p.processBlock (block, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_TRUE (midi.isEmpty());
    };

    run (juce::MidiMessage::noteOn (10, 36, (juce::uint8)100)); // captured by learn
    EXPECT_FALSE (p.getMidiLearn().isLearning());
    for (int i = 0; i < 10; ++i)
        run (juce::MidiMessage::noteOff (10, 36));
    EXPECT_LT (block.getMagnitude (0, 480), 1.0e-6f);

    run (juce::MidiMessage::noteOn (10, 36, (juce::uint8)100)); // now it plays the pad
    for (int i = 0; i < 10; ++i)
    {
        midi.clear();
        block.clear();
        p.processBlock (block, midi);
    }
    EXPECT_NEAR (test::levelAtDb (test::channel (block, 0), 440.0, 48000.0), 20.0f * std::log10 (0.2f), 0.5f);
}

// The voice follows a learned controller in the block that carries it; the host hears of the
// move afterwards, from the message thread.
TEST_F (PadsInChain, LearnedControllerSetsAParameter)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    constexpr int n = 9600;
    p.prepareToPlay (48000.0, n);
    p.getMidiLearn().startLearningParameter ("global_output_gain_db");
    auto* gain = p.getValueTreeState().getParameter ("global_output_gain_db");
    const auto tone = test::sine (1000.0, 48000.0, n, 0.05f);
    juce::AudioBuffer<float> block (2, n);
    juce::MidiBuffer midi;

    const auto run = [&] (int value)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, tone.data(), n);
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, value), 0);
        p.processBlock (block, midi);
        // The level once the gain has glided there, in the same block.
        return test::rmsDb (test::channel (block, 0), n / 2, n / 2);
    };

    run (64); // captured by learn
    const float before = gain->getValue();
    const float loud = run (127);
    EXPECT_EQ (gain->getValue(), before) << "the host is told from the message thread only";
    const float quiet = run (0);
    EXPECT_NEAR (loud - quiet, 24.0f, 0.5f);
    EXPECT_TRUE (test::waitUntil ([&] { return gain->getValue() == 0.0f; }));
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("global_output_gain_db")->load(), -12.0f);

    // Saved state holds the latest move even before the host has been told of it.
    run (127);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    MivoraAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_FLOAT_EQ (restored.getValueTreeState().getRawParameterValue ("global_output_gain_db")->load(), 12.0f);
    EXPECT_TRUE (test::waitUntil ([&] { return gain->getValue() == 1.0f; }));
}

// A binding learned just before the processor goes is saved on the way out; the pads were stored
// as they changed, so shutting down writes no soundboard file over what other instances stored.
TEST_F (PadsInChain, ShutdownSavesUnsavedMidiBindingsAndLeavesTheSoundboardFile)
{
    const auto folder = UserSettings::getUserSettingsFolder();
    folder.createDirectory();
    {
        MivoraAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        p.getMidiLearn().startLearningParameter ("global_voice_mute");
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)90), 0);
        p.processBlock (block, midi);
        ASSERT_TRUE (p.getMidiLearn().isDirty());
    }
    const auto bindings = folder.getChildFile ("midiBindings.json");
    ASSERT_TRUE (bindings.existsAsFile());
    EXPECT_TRUE (bindings.loadFileAsString().contains ("global_voice_mute"));
    EXPECT_FALSE (folder.getChildFile ("soundboard.json").existsAsFile());
}

// A host that loads the plug-in with hostile files kept in the pad set (frames wider than the
// framework's readers can copy, samples of no bytes) renders a second, releases and deletes it
// in time; the pads stay empty and the files stay in the set.
TEST_F (PadsInChain, HostilePadFilesInTheStoredSetLeaveTheHostRunning)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::MemoryBlock contents[] = {test::wavBytes ({1, 3000, 44100, 16, -1, -1, 16, 0xffffffff, 12000}),
                                          test::aiffBytes ({3000, 2, 16, 44100, 12000}),
                                          test::aiffBytes ({1, 2048, 4, 44100, 4096, true})};
    const juce::File files[] = {home.getChildFile ("wide.wav"), home.getChildFile ("wide.aiff"),
                                home.getChildFile ("no-bytes.aiff")};
    juce::String text = "[";
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (files[i].replaceWithData (contents[i].getData(), contents[i].getSize()));
        text << (i > 0 ? "," : "") << "{\"path\": " << juce::JSON::toString (files[i].getFullPathName()) << "}";
    }
    UserSettings::getUserSettingsFolder().createDirectory();
    ASSERT_TRUE (SoundboardEngine::getSettingsFile().replaceWithText (text + "]"));

    std::atomic<int> loadedPads{-1};
    std::atomic<bool> setOpened{false};
    EXPECT_TRUE (test::returnsWithin (20000,
                                      [&loadedPads, &setOpened]
                                      {
                                          MivoraAudioProcessor p;
                                          p.prepareToPlay (48000.0, 480);
                                          juce::AudioBuffer<float> silence (2, 48000);
                                          silence.clear();
                                          test::render (p, silence, 480);
                                          setOpened =
                                              test::waitUntil ([&] { return !p.getSoundboard().isLoadingPadSet(); });
                                          int loaded = 0;
                                          for (int pad = 0; pad < 3; ++pad)
                                              loaded += p.getSoundboard().isPadLoaded (pad) ? 1 : 0;
                                          loadedPads = loaded;
                                          p.releaseResources();
                                      }));
    EXPECT_TRUE (setOpened);
    EXPECT_EQ (loadedPads.load(), 0);
    const auto saved = juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
    for (int pad = 0; pad < 3; ++pad)
        EXPECT_EQ (saved[pad]["path"].toString(), files[pad].getFullPathName());
}
