#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

#include "learn/HotkeyBinding.h"

class SoundboardEngine;

// Key bindings of parameters and pads, key learn, held pads, and
// "hotkeyBindings.json" (written at every change: only the changed target's bindings, into
// the file as it stands, so another instance's stay). Message thread only.
class HotkeyLearnEngine final
{
public:
    // Tells whether a key is physically down; replaceable so the release of held pads can be tested.
    using KeyStateQuery = std::function<bool (int keyCode)>;

    HotkeyLearnEngine();

    void setSoundboard (SoundboardEngine* engine) noexcept { soundboard = engine; }
    void setKeyStateQuery (KeyStateQuery query);

    // Every key press the editor receives, auto-repeats included. True when the
    // press was captured by learn or matched a binding.
    bool handleKeyPress (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& parameters);
    // Every key state change the editor receives: releases held pads whose key is up.
    void handleKeyStateChange();

    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int padIndex);
    bool isLearning() const noexcept { return learning; }

    void clearParameterBinding (const juce::String& paramID);
    void clearPadBinding (int padIndex);

    // "Key: " and the key's description, e.g. "Key: ctrl + A"; "" when unbound.
    juce::String describeParameterBinding (const juce::String& paramID) const;
    juce::String describePadBinding (int padIndex) const;

    const std::vector<HotkeyBinding>& getBindings() const noexcept { return bindings; }
    const std::vector<int>& getHeldPads() const noexcept { return heldPads; }

    void loadBindings();
    // Stores the bindings of every target this engine holds into the file as it stands (other
    // targets' bindings there stay). False when the write failed; see takeSaveFailure.
    bool saveBindings();
    // True once after a write of a learn or clear failed: the engine went back to what the file
    // holds, and the editor tells the user.
    bool takeSaveFailure() noexcept { return std::exchange (saveFailed, false); }

    static juce::File getBindingsFile();
    static HotkeyBinding bindingFromVar (const juce::var& value);
    static juce::var bindingToVar (const HotkeyBinding& binding);
    static juce::String describe (const HotkeyBinding& binding);

private:
    // Stores the bindings of the targets `changed` accepts; on failure goes back to the file.
    bool store (const std::function<bool (const HotkeyBinding&)>& changed);
    bool storeTarget (int type, const juce::String& paramID, int padIndex);
    void resolveParameters (juce::AudioProcessorValueTreeState& parameters);

    std::vector<HotkeyBinding> bindings;
    std::vector<int> heldPads;
    bool learning = false;
    bool saveFailed = false;
    int learnType = HotkeyBinding::parameter;
    juce::String learnParamID;
    int learnPadIndex = -1;
    SoundboardEngine* soundboard = nullptr;
    KeyStateQuery isKeyDown;
    // The tree the bindings' parameters were looked up in; null after a load, so the next key
    // press looks them up once.
    const juce::AudioProcessorValueTreeState* resolvedTree = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeyLearnEngine)
};
