#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ui/toolkit/EditorLayout.h"

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

// The pop-up that sets up one soundboard pad: playback mode, retrigger behaviour, volume,
// MIDI note and hotkey, and clearing the pad. It writes into the engines it is given and
// reads the pad only in setPad. Shown in a call-out box, which it dismisses itself.
class SoundboardPadOptionsPanel final : public juce::Component, private juce::ChangeListener
{
public:
    static constexpr int panelWidth = EditorLayout::PadOptionsPanel::width;
    static constexpr int panelHeight = EditorLayout::PadOptionsPanel::height;

    SoundboardPadOptionsPanel();
    ~SoundboardPadOptionsPanel() override;

    void setPad (int index, const juce::String& title, SoundboardEngine* soundboardEngine, MidiLearnEngine* midi,
                 HotkeyLearnEngine* hotkeys);
    void updateRetriggerSectionEnabled();

    // The "Hotkey + Hold Mode" dialog while it is open; closing it arms nothing.
    juce::AlertWindow* getHoldWarning() const noexcept { return holdWarning.get(); }
    void closeHoldWarning();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Runs once a hotkey learn is armed and the call-out is on its way out: the next key
    // press must reach the editor, so its owner gives the keyboard focus back.
    std::function<void()> onHotkeyLearnStarted;

    // Runs when a change could not be stored in the pad set (and so was not made); the panel
    // shows the pad as it still is.
    std::function<void()> onStoreFailed;

    // The component whose window the panel's dialogs open over (in the editor, a view of it);
    // the panel's own call-out when none is given.
    void setDialogOwner (juce::Component& owner);

private:
    void changed (bool stored);

    int padIndex = -1;
    juce::Component::SafePointer<juce::Component> dialogOwner;
    SoundboardEngine* soundboard = nullptr;

public:
    juce::Label titleLabel;
    juce::Label playbackHeading;
    juce::OwnedArray<juce::TextButton> modeButtons;
    juce::Label retriggerHeading;
    juce::OwnedArray<juce::TextButton> retriggerButtons;
    juce::Label retriggerHint;
    juce::Label volumeHeading;
    juce::Slider volumeSlider;
    juce::Label midiHeading;
    juce::Label midiBindingLabel;
    juce::TextButton learnMidiButton{"Learn MIDI Note"};
    juce::TextButton clearMidiButton{"Clear MIDI Binding"};
    juce::Label hotkeyHeading;
    juce::Label hotkeyBindingLabel;
    juce::TextButton learnHotkeyButton{"Learn Hotkey"};
    juce::TextButton clearHotkeyButton{"Clear Hotkey Binding"};
    juce::TextButton clearPadButton{"Clear Pad"};
    juce::TextButton doneButton{"Done"};

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    bool hasPad() const noexcept;
    void learnHotkeyClicked();
    void holdWarningClosed (juce::AlertWindow* dialog, int result);
    void armHotkeyLearn();
    void dismissCallOut();

    MidiLearnEngine* midiEngine = nullptr;
    HotkeyLearnEngine* hotkeyEngine = nullptr;
    std::unique_ptr<juce::AlertWindow> holdWarning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPadOptionsPanel)
};
