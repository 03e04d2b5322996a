#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MidiLearnEngine;
class HotkeyLearnEngine;

// The inside of the right-click popup: a red RESET and, for a control with a parameter,
// its MIDI and key bindings with a learn or remove button each. The bound state and the
// texts are fixed when it is built. Each button acts, then dismisses the call-out around it.
class RightClickPopupContent final : public juce::Component
{
public:
    RightClickPopupContent (std::function<void()> onReset, MidiLearnEngine* midiEngine, HotkeyLearnEngine* hotkeyEngine,
                            const juce::String& paramID);

    void resized() override;

    // True once "Hotkey Learn" was pressed: the next key press is wanted by the editor.
    bool startedHotkeyLearn() const noexcept { return hotkeyLearnStarted; }

    juce::TextButton resetButton;
    juce::Label midiLabel;
    juce::TextButton midiButton;
    juce::Label hotkeyLabel;
    juce::TextButton hotkeyButton;
    bool showMidi = false;
    bool showHotkey = false;

private:
    void dismissCallOut();

    bool hotkeyLearnStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickPopupContent)
};
