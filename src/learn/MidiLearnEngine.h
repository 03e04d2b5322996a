#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/LearnedValues.h"
#include "learn/MidiBinding.h"

class SoundboardEngine;

// MIDI bindings of parameters and pads, MIDI learn, and "midiBindings.json".
//
// processMidi runs on the audio thread; everything else on the message thread.
// The audio thread finds an event's bindings in an index keyed by (channel, controller or
// note, number), so an event costs the same however many bindings there are. The message
// thread builds a new index whenever the bindings or the learn target change and hands it
// over through an atomic pointer; the audio thread hands the one it stops using back the
// same way, and the message thread frees it. Neither side ever waits for the other.
//
// A controller or note moves its parameter without telling the host from the audio thread: the
// value waits in a table the chain reads at once, and a short timer on the message thread hands
// it to the host.
//
// A learn is captured on the audio thread and acts at once: until the message thread has
// taken the learned binding into the list and into a new index, the audio thread applies it
// beside the index it runs (in place of the target's older bindings).
class MidiLearnEngine final : private juce::Timer
{
public:
    MidiLearnEngine();
    ~MidiLearnEngine() override;

    // The processor hands over its soundboard once both exist; until then pad bindings do nothing.
    void setSoundboard (SoundboardEngine* engine) noexcept { soundboard = engine; }

    // Message thread: the parameters processMidi will be given, so that the index is built with
    // them looked up. Without it (or given another tree) the audio thread looks the index's
    // parameters up once, at the first event.
    void setParameters (juce::AudioProcessorValueTreeState& parameters);

    // Audio thread, at the start of each block. The buffer is not changed.
    void processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters) noexcept;

    // The values MIDI set that the host has not been told of yet, by parameter index.
    const LearnedValues& getLearnedValues() const noexcept { return learnedValues; }
    // Message thread: tells the host of every such value (the flush timer calls it).
    void flushLearnedValues();
    // Drops them, e.g. when the host restores a state over them.
    void forgetLearnedValues() noexcept { learnedValues.clear(); }

    // Arming again while armed replaces the target; there is no time-out.
    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int padIndex);
    bool isLearning() const noexcept { return armedGeneration.load() != capturedGeneration.load(); }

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
    // Stores the bindings of every target changed (learned or cleared) since the last save into
    // the file as it stands, under its lock: other targets' bindings there, another instance's
    // included, stay, and the list written becomes this engine's. When the write fails the
    // engine goes back to what the file holds and remembers the failure for takeSaveFailure.
    bool saveBindings();
    // Message thread: true once after a save failed (the editor tells the user).
    bool takeSaveFailure() noexcept { return saveFailed.exchange (false); }

    static juce::File getBindingsFile();
    static MidiBinding bindingFromVar (const juce::var& value);
    static juce::var bindingToVar (const MidiBinding& binding);
    static juce::String describe (const MidiBinding& binding);

    // One event's key: channel 0 (every channel) to 16, controller or note, number 0 to 255.
    static constexpr int numKeys = 17 * 2 * 256;

    struct LearnTarget
    {
        int type = MidiBinding::parameter;
        juce::String paramID;
        int padIndex = -1;
    };

    // The bindings as the audio thread reads them. Built on the message thread; once handed
    // over, only the audio thread touches it (it may look the parameters up again) until it
    // hands it back.
    struct Index
    {
        struct Target
        {
            LearnTarget target;
            juce::RangedAudioParameter* parameter = nullptr;
            // The parameter's place in the learned values (-1: not a parameter of the table).
            int slot = -1;
        };

        // One target under one key: how many bindings tie them, and the place of the first in
        // the list (events act in the list's order).
        struct Entry
        {
            int target = 0;
            int count = 0;
            int order = 0;
        };

        std::vector<Target> targets;
        std::vector<Entry> entries;
        // Entries of key k are entries[starts[k]] to entries[starts[k + 1]].
        std::vector<int> starts;
        const juce::AudioProcessorValueTreeState* resolvedFor = nullptr;

        // The learn armed when it was built (armGeneration counts arms), and the target's
        // place among the targets (-1: no binding yet).
        bool armed = false;
        std::uint32_t armGeneration = 0;
        LearnTarget armTarget;
        int armTargetIndex = -1;
        int armTargetSlot = -1;
        // The last learn captured on the audio thread that this index holds.
        std::uint32_t absorbedGeneration = 0;

        Index* nextRetired = nullptr;
    };

    // Message thread: the index for this list, learn and tree (exposed for tests and benches).
    static std::unique_ptr<Index> buildIndex (const std::vector<MidiBinding>& bindings,
                                              const juce::AudioProcessorValueTreeState* parameters);
    static int keyOf (int channel, bool isNote, int number) noexcept
    {
        return (channel * 2 + (isNote ? 1 : 0)) * 256 + number;
    }

private:
    struct Captured
    {
        bool active = false;
        std::uint32_t generation = 0;
        int channel = 0;
        bool isNoteOn = false;
        int number = 0;
        juce::RangedAudioParameter* parameter = nullptr;
        int slot = -1;
    };

    // What the audio thread passes to the message thread about a capture.
    struct CaptureRecord
    {
        const LearnTarget* target = nullptr;
        int channel = 0;
        bool isNoteOn = false;
        int number = 0;
    };

    void startLearning (int type, const juce::String& paramID, int padIndex);
    // Message thread: takes in a learn the audio thread captured, and hands over a new index if
    // anything changed. Every message-thread call starts with it.
    void refresh() const;
    bool absorbCapture() const;
    void publish() const;
    void freeRetired() const;

    // Audio thread.
    void adoptPublishedIndex() noexcept;
    void retire (Index* index) noexcept;
    void resolve (Index& index, juce::AudioProcessorValueTreeState& parameters) noexcept;
    void capture (int channel, bool isNoteOn, int number, juce::AudioProcessorValueTreeState& parameters) noexcept;
    void dispatch (const juce::uint8* data, int numBytes) noexcept;
    void act (int type, juce::RangedAudioParameter* parameter, int slot, int padIndex, int count, int kind,
              int value) noexcept;

    struct Flusher final : juce::Timer
    {
        explicit Flusher (MidiLearnEngine& e) : engine (e) {}
        void timerCallback() override { engine.flushLearnedValues(); }
        MidiLearnEngine& engine;
    };

    // Message thread.
    mutable std::vector<MidiBinding> bindings;
    mutable std::uint32_t absorbedGeneration = 0;
    std::uint32_t armCounter = 0;
    LearnTarget armedTarget;
    const juce::AudioProcessorValueTreeState* knownParameters = nullptr;
    // Targets whose bindings changed since the last save.
    mutable std::vector<LearnTarget> unsavedTargets;
    std::atomic<bool> saveFailed{false};

    // Between the threads.
    mutable std::atomic<Index*> pending{nullptr};
    mutable std::atomic<Index*> retired{nullptr};
    std::atomic<std::uint32_t> armedGeneration{0};
    std::atomic<std::uint32_t> capturedGeneration{0};
    CaptureRecord captureRecord;
    std::atomic<bool> dirty{false};
    LearnedValues learnedValues;
    // The tree the audio thread was last given, for a flush when setParameters was never called.
    std::atomic<juce::AudioProcessorValueTreeState*> seenParameters{nullptr};

    // Audio thread.
    Index* current = nullptr;
    Index* held = nullptr;
    Captured captured;

    SoundboardEngine* soundboard = nullptr;
    Flusher flusher{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};
