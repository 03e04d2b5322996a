#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/RightClickSlider.h"
#include "ui/toolkit/Theme.h"

#include <functional>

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
    // What the caption is drawn on, asked again on each theme change and refreshCaptionColour:
    // the caption keeps the theme's secondary text colour where that reads on it. Unset, the
    // knob's panel is taken to be the theme's.
    void setCaptionSurface (std::function<SurfaceColours()> surface);
    void refreshCaptionColour();

    void resized() override;

    RightClickSlider slider;
    juce::Label label;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool largeLabel;
    std::function<SurfaceColours()> captionSurface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};

// A value bubble while the slider is dragged, showing the position within its range in
// percent. A binding made later replaces the text with the value in its unit.
void enablePercentagePopup (juce::Slider& slider);

// The percentage text of a value within min..max: halves round away from zero.
juce::String percentageText (double value, double minimum, double maximum);
