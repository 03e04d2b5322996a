#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/HoverInfoTarget.h"
#include "ui/toolkit/LevelMeter.h"
#include "ui/toolkit/RotaryKnob.h"

class HotkeyLearnEngine;
class MidiLearnEngine;

// Input knob and meter at the left, the logo in the middle, output meter, output knob and
// "MUTE" at the right. The meters follow the level getters (dB, -100 meaning silence).
class BottomBar final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    using LevelGetter = std::function<float()>;

    BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& apvts, LevelGetter inputLevel,
               LevelGetter outputLevel, MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeyLearn);
    ~BottomBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Where the keyboard focus goes after "Hotkey Learn" from MUTE's menu.
    void setFocusReturnTarget (juce::Component* component);
    void closePopups();

    // Meter level for a level in dB: -48 dB and below empty, 0 dB and above full.
    static float meterLevelFor (float levelDb);

    juce::Rectangle<int> getLogoArea() const noexcept { return logoArea; }
    // Where the accent mask is drawn inside the logo area (empty when nothing is drawn).
    juce::Rectangle<int> getLogoMaskBounds() const;

    RotaryKnob inputKnob{"Input", false};
    RotaryKnob outputKnob{"Output", false};
    juce::TextButton muteButton{"MUTE"};
    LevelMeter inputMeter, outputMeter;
    juce::ImageComponent logo;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    juce::Image logoMask;
    juce::Rectangle<int> logoArea;
    LevelGetter inputLevel, outputLevel;
    // The two gains and "MUTE".
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
