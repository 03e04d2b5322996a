#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RightClickSlider.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/SendMeterTrio.h"
#include "ui/toolkit/CutRangeFollower.h"
#include "ui/toolkit/RangeSliderRightClickReset.h"

// The panel of the Atmosphere module: reverb at the left and delay at the right, each with its
// on switch, amount, value box, ducking and send meter, and the cut of both sends below. On the
// stage it shrinks to the two knobs and the two boxes.
class AtmosphereContent final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    using LevelFeed = std::function<float()>;

    // The feeds, in dB: reverb send in, reverb ducking (0 to -24), reverb return, then the same
    // three for the delay. Called by the timer while the panel shows its normal form.
    AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters, LevelFeed reverbIn,
                       LevelFeed reverbDucking, LevelFeed reverbOut, LevelFeed delayIn, LevelFeed delayDucking,
                       LevelFeed delayOut);
    ~AtmosphereContent() override;

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    void resized() override;
    void closePopups();

    juce::TextButton reverbOnButton{"On"};
    RotaryKnob reverbKnob{"Reverb", true};
    DragValueBox decayBox{DragValueBox::number};
    RightClickSlider reverbDuckingSlider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    SendMeterTrio reverbMeter{"REVERB"};
    juce::TextButton delayOnButton{"On"};
    RotaryKnob delayKnob{"Delay", true};
    DragValueBox rateBox{DragValueBox::choice};
    juce::TextButton stereoButton{"St"};
    RightClickSlider delayDuckingSlider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    SendMeterTrio delayMeter{"DELAY"};
    RightClickSlider cutRangeSlider{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
    juce::Label reverbDuckingLabel{{}, "Ducking"}, delayDuckingLabel{{}, "Ducking"};
    juce::Label lowCutLabel{{}, "Low Cut"}, highCutLabel{{}, "High Cut"};

    static constexpr double decayResetSeconds = 1.8;
    static constexpr int rateResetIndex = 2; // "1/8"

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    void layOutNormal();
    void layOutCompact();

    bool compact = false;

    juce::RangedAudioParameter* decayParameter = nullptr;
    juce::RangedAudioParameter* lowCutParameter = nullptr;
    juce::RangedAudioParameter* highCutParameter = nullptr;
    std::unique_ptr<CutRangeFollower> cutFollower;
    juce::RangedAudioParameter* rateParameter = nullptr;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> reverbAttachment, reverbDuckingAttachment, delayAttachment,
        delayDuckingAttachment;
    std::unique_ptr<ButtonAttachment> reverbOnAttachment, delayOnAttachment, stereoAttachment;

    LevelFeed reverbInFeed, reverbDuckingFeed, reverbOutFeed, delayInFeed, delayDuckingFeed, delayOutFeed;

    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;

public:
    // Reverb knob, decay box, reverb ducking, delay knob, rate box, delay ducking.
    std::vector<std::unique_ptr<RightClickReset>> resets;
    std::unique_ptr<RangeSliderRightClickReset> rangeReset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereContent)
};
