#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "ui/toolkit/AirCharacterSwitch.h"
#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RightClickSlider.h"
#include "ui/toolkit/CutRangeFollower.h"
#include "ui/toolkit/RangeSliderRightClickReset.h"

// The panel of the Character module: low, mid and high bands and Air+ as vertical sliders, the
// low and high cut on one two-thumb slider, and the Air+ voicing switch. The cut slider writes
// both cut parameters and follows them on the timer, except while it is held.
class CharacterContent final : public juce::Component, private juce::Timer, private juce::ChangeListener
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
    RightClickSlider cutRangeSlider{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
    AirCharacterSwitch airCharacterSwitch;
    juce::Line<float> separatorLine;
    juce::Label lowLabel{{}, "Low"}, midLabel{{}, "Mid"}, highLabel{{}, "High"}, airLabel{{}, "Air+"};
    juce::Label lowCutLabel{{}, "Low Cut"}, highCutLabel{{}, "High Cut"};
    juce::Label modernLabel{{}, "M"}, vintageLabel{{}, "V"};

    std::array<juce::Slider*, 4> getBandSliders() noexcept { return {&lowSlider, &midSlider, &highSlider, &airSlider}; }
    std::array<juce::Label*, 4> getBandLabels() noexcept { return {&lowLabel, &midLabel, &highLabel, &airLabel}; }

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    juce::RangedAudioParameter* lowCutParameter = nullptr;
    juce::RangedAudioParameter* highCutParameter = nullptr;
    std::unique_ptr<CutRangeFollower> cutFollower;

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> bandAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> vintageAttachment;
    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;

public:
    // One per band slider, in band order.
    std::vector<std::unique_ptr<RightClickReset>> resets;
    std::unique_ptr<RangeSliderRightClickReset> rangeReset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterContent)
};
