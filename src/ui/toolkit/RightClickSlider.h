#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose right button belongs to the right-click menu. The framework starts a
// drag on a right press once its own popup menu is off, so a right click would move an
// attached parameter to the click point; here right presses, drags and releases never
// reach the slider. Mouse listeners (the menu itself) still hear them.
class RightClickSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool ignoringPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickSlider)
};
