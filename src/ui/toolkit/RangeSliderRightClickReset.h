#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A right press on a two-thumb slider puts the thumb nearer to the press back to its default
// (ties go to the lower thumb), without pushing the other one. Must go before its slider.
class RangeSliderRightClickReset final : public juce::MouseListener
{
public:
    RangeSliderRightClickReset (juce::Slider& slider, double minimumDefault, double maximumDefault);
    ~RangeSliderRightClickReset() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Slider* slider;
    double minimumDefault, maximumDefault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSliderRightClickReset)
};
