#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "ui/toolkit/AirCharacterSwitch.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/CutRangeSlider.h"
#include "ui/toolkit/RightClickSlider.h"

// The panel of the Character module: low, mid and high bands and Air+ as vertical sliders, the
// low and high cut on one two-thumb slider, and the Air+ voicing switch, all rows of its control
// table.
class CharacterContent final : public juce::Component, private juce::ChangeListener
{
public:
    CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);
    ~CharacterContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void closePopups();

    RightClickSlider lowSlider{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    RightClickSlider midSlider{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    RightClickSlider highSlider{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    RightClickSlider airSlider{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    CutRangeSlider cutRangeSlider;
    AirCharacterSwitch airCharacterSwitch;
    juce::Line<float> separatorLine;
    juce::Label lowLabel{{}, "Low"}, midLabel{{}, "Mid"}, highLabel{{}, "High"}, airLabel{{}, "Air+"};
    juce::Label lowCutLabel{{}, "Low Cut"}, highCutLabel{{}, "High Cut"};
    juce::Label modernLabel{{}, "M"}, vintageLabel{{}, "V"};

    std::array<juce::Slider*, 4> getBandSliders() noexcept { return {&lowSlider, &midSlider, &highSlider, &airSlider}; }
    std::array<juce::Label*, 4> getBandLabels() noexcept { return {&lowLabel, &midLabel, &highLabel, &airLabel}; }

    ControlTable controls;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterContent)
};
