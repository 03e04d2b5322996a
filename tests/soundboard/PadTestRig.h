#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

#include "soundboard/SoundboardEngine.h"

namespace test
{
// The stored pad set opens on the reader thread after the engine is built: waits (up to ten
// seconds) until it has, so what the set holds can be looked at.
inline bool waitForStoredPads (const SoundboardEngine& engine)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (engine.isLoadingPadSet() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    return !engine.isLoadingPadSet();
}

// A prepared soundboard (files under the test process's own HOME) whose pads play a steady 0.1 for two seconds, so the
// level of one rendered block tells how many voices sound across all pads.
struct PadTestRig
{
    static constexpr float voiceLevel = 0.1f;

    PadTestRig()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("mivora-rig", "", false);
        folder.createDirectory();
        file = folder.getChildFile ("steady.wav");

        juce::AudioBuffer<float> data (1, 88200);
        juce::FloatVectorOperations::fill (data.getWritePointer (0), voiceLevel, data.getNumSamples());
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 32, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        writer.reset();

        engine.prepareToPlay (44100.0, 64);
    }

    ~PadTestRig() { folder.deleteRecursively(); }

    void load (int pad, int mode, int retrigger = 0)
    {
        engine.loadPadFile (pad, file);
        engine.setPadMode (pad, mode);
        engine.setPadRetrigger (pad, retrigger);
    }

    // Renders four blocks (past any stop fade) and counts the voices sounding at the end.
    int soundingVoices()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            engine.mixInto (buffer);
        }
        return static_cast<int> (std::lround (buffer.getSample (0, 63) / voiceLevel));
    }

    juce::File folder, file;
    SoundboardEngine engine;
};
} // namespace test
