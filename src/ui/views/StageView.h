#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/HoverInfoTarget.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/SoundboardPad.h"
#include "ui/toolkit/SoundboardPadOptionsPanel.h"
#include "ui/views/InstrumentContent.h"
#include "ui/views/ModuleFrame.h"
#include "ui/views/VocalEffectsContent.h"

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

// The performance page: twelve soundboard pads over the instrument's channel frame, the
// vocal effects frame, and three slots into which the main view moves the Atmosphere,
// Motion and Pitcher frames. The pads follow the engine on a 66 ms timer.
class StageView final : public juce::Component, private juce::Timer
{
public:
    // The same in every theme: the editor's background picture does not show through.
    static constexpr juce::uint32 fillColour = 0xFF0D0E12;
    static constexpr int numPads = 12;
    static constexpr int syncIntervalMs = 66;

    StageView (juce::AudioProcessorValueTreeState& parameters, HoverInfoTarget& hoverTarget,
               SoundboardEngine& soundboard, MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~StageView() override;

    // A pad's label: the file name without its extension. A name that is all extension
    // (".wav") stays whole, and a dot in a folder name is not an extension.
    static juce::String getPadDisplayName (const juce::String& path);
    // Of the dropped paths, the first that names an existing file with an audio ending;
    // empty when none does.
    static juce::String choosePathToLoad (const juce::StringArray& paths);

    void paint (juce::Graphics&) override;
    void resized() override;

    // Where the keyboard focus goes once a hotkey learn is armed from this page (the editor).
    void setFocusReturnTarget (juce::Component* component);
    // Closes the pad options and every right-click menu opened from this page.
    void closePopups();

    SoundboardPad& getPad (int index) noexcept { return *pads.getUnchecked (index); }
    SoundboardPadOptionsPanel* getOpenPadOptions() const noexcept { return openPadOptions.getComponent(); }
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

private:
    SoundboardEngine& soundboard;
    MidiLearnEngine& midiLearn;
    HotkeyLearnEngine& hotkeyLearn;
    juce::OwnedArray<SoundboardPad> pads;
    std::unique_ptr<juce::FileChooser> fileChooser;

public:
    VocalEffectsContent vocalEffectsContent;
    ModuleFrame vocalEffectsFrame;
    InstrumentContent instrumentContent;
    ModuleFrame instrumentFrame;

private:
    // The instrument frame's volume knob and power button.
    ControlTable controls;

public:
    // Where the main view places the borrowed frames; set by resized.
    juce::Rectangle<int> atmosphereSlot, motionSlot, pitcherSlot;

private:
    void timerCallback() override;
    void importFileForPad (int padIndex);
    void loadFileIntoPad (int padIndex, const juce::File& file);
    // Tells the user that a pad change could not be stored in the pad set, and so was not made.
    void showStoreFailure();
    void showPadOptions (int padIndex);
    juce::String getPadTitle (int padIndex) const;

    juce::Component::SafePointer<juce::Component> focusReturnTarget;
    juce::Component::SafePointer<SoundboardPadOptionsPanel> openPadOptions;
    DesktopWindowCloser desktopWindows;
    // The open message about a pad change that could not be stored.
    juce::Component::SafePointer<juce::Component> storeFailure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
