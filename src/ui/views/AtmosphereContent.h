#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/CutRangeSlider.h"
#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/RightClickSlider.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/SendMeterTrio.h"

// The panel of the Atmosphere module: reverb at the left and delay at the right, each with its
// on switch, amount, value box, ducking and send meter, and the cut of both sends below, all rows
// of its control table. On the stage it shrinks to the two knobs and the two boxes.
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
    CutRangeSlider cutRangeSlider;
    juce::Label reverbDuckingLabel{{}, "Ducking"}, delayDuckingLabel{{}, "Ducking"};
    juce::Label lowCutLabel{{}, "Low Cut"}, highCutLabel{{}, "High Cut"};

    static constexpr double decayResetSeconds = 1.8;
    static constexpr int rateResetIndex = 2; // "1/8"

    ControlTable controls;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    void layOutNormal();
    void layOutCompact();

    bool compact = false;

    LevelFeed reverbInFeed, reverbDuckingFeed, reverbOutFeed, delayInFeed, delayDuckingFeed, delayOutFeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereContent)
};
