#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

#include "learn/MidiBinding.h"

class SoundboardEngine;

// MIDI bindings of parameters and pads, MIDI learn, and "midiBindings.json".
//
// processMidi runs on the audio thread; everything else on the message thread.
// The message thread holds bindingsLock only for short list edits (never while it
// reads or writes files or builds JSON), so the audio thread may wait for it.
// Nothing the audio thread does under the lock allocates or frees: room for a
// learned binding is reserved when learning is armed, and bindings a learn
// replaces are handed back to the message thread to be freed.
class MidiLearnEngine final : private juce::Timer
{
public:
    MidiLearnEngine();
    ~MidiLearnEngine() override;

    // The processor hands over its soundboard once both exist; until then pad bindings do nothing.
    void setSoundboard (SoundboardEngine* engine) noexcept { soundboard = engine; }

    // Audio thread, at the start of each block. The buffer is not changed.
    void processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters);

    // Arming again while armed replaces the target; there is no time-out.
    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int padIndex);
    bool isLearning() const noexcept { return learning.load(); }

    void clearParameterBinding (const juce::String& paramID);
    void clearPadBinding (int padIndex);

    // "CC 7 (Ch 1)", "Note 60 (Ch 10)", "CC 74"; "" when the target has no binding.
    juce::String describeParameterBinding (const juce::String& paramID) const;
    juce::String describePadBinding (int padIndex) const;

    std::vector<MidiBinding> getBindings() const;
    bool isDirty() const noexcept { return dirty.load(); }

    // Saves if something changed since the last save; the 500 ms timer calls it.
    void timerCallback() override;

    void loadBindings();
    void saveBindings();

    static juce::File getBindingsFile();
    static MidiBinding bindingFromVar (const juce::var& value);
    static juce::var bindingToVar (const MidiBinding& binding);
    static juce::String describe (const MidiBinding& binding);

private:
    void startLearning (int type, const juce::String& paramID, int padIndex);
    void capture (int channel, bool isNoteOn, int number, juce::AudioProcessorValueTreeState& parameters) noexcept;
    void dispatch (const juce::uint8* data, int numBytes, juce::AudioProcessorValueTreeState& parameters);
    void resolveParameters (juce::AudioProcessorValueTreeState& parameters) noexcept;

    // A spin lock: the message thread holds it only for short list edits, and the audio
    // thread must never be put to sleep on it.
    juce::SpinLock bindingsLock;
    std::vector<MidiBinding> bindings;
    // Bindings replaced by a learn on the audio thread, freed later on the message thread.
    std::vector<MidiBinding> retired;
    // The tree the bindings' parameters were looked up in; null after a load, so the next
    // event looks them up once. Guarded by bindingsLock.
    const juce::AudioProcessorValueTreeState* resolvedTree = nullptr;

    std::atomic<bool> learning{false};
    // Written and read under bindingsLock, so a re-arm never tears the audio thread's read.
    int learnType = MidiBinding::parameter;
    juce::String learnParamID;
    int learnPadIndex = -1;

    std::atomic<bool> dirty{false};
    SoundboardEngine* soundboard = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};
