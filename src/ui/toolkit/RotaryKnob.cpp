/*
 * Builds a rotary knob as a component holding a RightClickSlider and a caption label, with a 0..1
 * range starting at 0.5 and a drag bubble showing the position as a percentage. The caption colour
 * follows the theme: the knob listens to the theme broadcaster from construction to destruction
 * and recomputes the colour on each change, against the owner's surface if one was given. The
 * caption gets a fixed strip at the bottom; with an empty caption the slider takes the whole area.
 */
#include "ui/toolkit/RotaryKnob.h"

#include <cmath>

#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

juce::String percentageText (double value, double minimum, double maximum)
{
    // Example: 25 in 0..200 gives 12.5, shown as 13%; an empty or inverted range gives 0%.
    const double percent = maximum > minimum ? (value - minimum) * 100.0 / (maximum - minimum) : 0.0;
    // std::lround: halves away from zero (the framework's roundToInt takes them to even).
    return juce::String (std::lround (percent)) + "%";
}

void enablePercentagePopup (juce::Slider& slider)
{
    // The bubble shows while dragging but not on hover, is placed on the desktop for lack of a
    // parent, and hides 2000 ms after the last change.
    slider.setPopupDisplayEnabled (true, false, nullptr, 2000);
    slider.setNumDecimalPlacesToDisplay (0);
    juce::Component::SafePointer<juce::Slider> safe (&slider);
    // The range is read on each call, so a later setRange changes the percentages shown.
    slider.textFromValueFunction = [safe] (double value)
    {
        if (safe == nullptr)
            return juce::String();
        return percentageText (value, safe->getMinimum(), safe->getMaximum());
    };
}

RotaryKnob::RotaryKnob (const juce::String& caption, bool largeCaption) : largeLabel (largeCaption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    addAndMakeVisible (slider);

    enablePercentagePopup (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (largeLabel ? EditorLayout::Fonts::largeKnobCaption : EditorLayout::Fonts::knobCaption,
                               juce::Font::plain));
    label.setColour (juce::Label::textColourId, themeSecondaryTextColour());
    addAndMakeVisible (label);

    getThemeChangeBroadcaster().addChangeListener (this);
}

RotaryKnob::~RotaryKnob()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void RotaryKnob::setLabelText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void RotaryKnob::setLabelFontHeight (float height)
{
    // Replaces the font chosen in the constructor, so the large-caption choice no longer applies.
    label.setFont (juce::Font (height, juce::Font::plain));
}

void RotaryKnob::setAccentColour (juce::Colour colour)
{
    if (colour.getAlpha() != 0)
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    else
        slider.removeColour (juce::Slider::rotarySliderFillColourId);
    // Repaints so the new accent or the theme's returns at once.
    repaint();
}

void RotaryKnob::setCaptionSurface (std::function<SurfaceColours()> surface)
{
    captionSurface = std::move (surface);
    refreshCaptionColour();
}

void RotaryKnob::refreshCaptionColour()
{
    const auto secondary = themeSecondaryTextColour();
    // With no surface function the theme's secondary colour is used as it is.
    label.setColour (juce::Label::textColourId,
                     captionSurface ? readableTextColour (secondary, captionSurface()) : secondary);
}

void RotaryKnob::resized()
{
    // The layout depends on the text: a caption set later through setLabelText gets its strip only
    // at the next resize.
    if (label.getText().isEmpty())
    {
        slider.setBounds (getLocalBounds());
        return;
    }
    using EditorLayout::Knob::captionHeight;
    label.setBounds (0, getHeight() - captionHeight, getWidth(), captionHeight);
    slider.setBounds (0, 0, getWidth(), getHeight() - captionHeight);
}

void RotaryKnob::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Runs on every theme change: the caption colour is recomputed and the knob repaints in the
    // new theme.
    refreshCaptionColour();
    repaint();
}
