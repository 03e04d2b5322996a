#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "processor/MivoraAudioProcessor.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"
#include "ui/toolkit/HoverInfoTarget.h"

namespace stagetest
{
// Records what the controls show in the help line.
struct HelpLine : HoverInfoTarget
{
    void showHoverInfo (const juce::String& text) override { shown.push_back (text); }
    void clearHoverInfo() override {}
    std::vector<juce::String> shown;
};

// A prepared processor in a clean per-user folder, with short WAV files and a text file
// beside them under the test's HOME.
struct StageRig
{
    StageRig()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("stage-files", "", false);
        folder.createDirectory();
        kick = writeWav ("Kick 01.wav");
        snare = writeWav ("Snare.WAV");
        notes = folder.getChildFile ("notes.txt");
        notes.replaceWithText ("not audio");
        processor = test::createProcessor (false);
        processor->prepareToPlay (44100.0, 64);
    }

    ~StageRig()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    // Two seconds of a steady level, long enough to be playing for the whole test.
    juce::File writeWav (const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> data (1, 88200);
        juce::FloatVectorOperations::fill (data.getWritePointer (0), 0.1f, data.getNumSamples());
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        return file;
    }

    // Lets the audio thread's part happen: queued triggers and releases, playing flags, progress.
    void renderBlocks (int count, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    }

    // Learns a MIDI note for a pad as a controller would send it.
    void learnNote (int pad, int note)
    {
        midi().startLearningPad (pad);
        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        midi().processMidi (buffer, tree());
    }

    void learnKey (int pad, int keyCode)
    {
        hotkeys().startLearningPad (pad);
        hotkeys().handleKeyPress (juce::KeyPress (keyCode), tree());
    }

    juce::AudioProcessorValueTreeState& tree() { return processor->getValueTreeState(); }
    SoundboardEngine& soundboard() { return processor->getSoundboard(); }
    MidiLearnEngine& midi() { return processor->getMidiLearn(); }
    HotkeyLearnEngine& hotkeys() { return processor->getHotkeys(); }

    float param (const juce::String& id) { return tree().getRawParameterValue (id)->load(); }
    void setParam (const juce::String& id, float value) { test::setParam (*processor, id, value); }

    test::CleanUserFolder clean;
    juce::File folder, kick, snare, notes;
    std::unique_ptr<MivoraAudioProcessor> processor;
};
} // namespace stagetest
