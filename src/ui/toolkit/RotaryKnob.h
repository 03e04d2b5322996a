#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/RightClickSlider.h"

// A themed rotary slider with its caption underneath. It knows no parameter: the
// owning view binds `slider` and sets its colours.
class RotaryKnob final : public juce::Component, private juce::ChangeListener
{
public:
    RotaryKnob (const juce::String& caption, bool largeCaption);
    ~RotaryKnob() override;

    void setLabelText (const juce::String& text);
    void setLabelFontHeight (float height);
    // A colour with alpha 0 removes the knob's own accent, so the theme's applies again.
    void setAccentColour (juce::Colour colour);

    void resized() override;

    RightClickSlider slider;
    juce::Label label;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool largeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};

// A value bubble while the slider is dragged, showing the position within its range in
// percent. A binding made later replaces the text with the value in its unit.
void enablePercentagePopup (juce::Slider& slider);

// The percentage text of a value within min..max: halves round away from zero.
juce::String percentageText (double value, double minimum, double maximum);
