#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/EditorLayout.h"

// The framework's colour table filled from the current theme, and our own drawing of
// combo boxes, button faces, linear sliders and rotary knobs. One per editor and
// per settings window; the owner calls applyThemeColours after a theme change.
class MivoraLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    MivoraLookAndFeel();

    // A two-thumb slider's thumbs are drawn this far inside the area the framework gives its track.
    static constexpr float twoValueThumbInset = EditorLayout::SliderThumb::twoValueInset;
    static constexpr float thumbRadius = EditorLayout::SliderThumb::radius;

    void applyThemeColours();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // The framework's combo box keeps this much of its width for the arrow, and its label
    // this much for borders; a name narrower than the rest shows whole.
    static constexpr int comboArrowWidth = 30, comboTextBorder = 10;
    static constexpr float minimumComboFontHeight = EditorLayout::Fonts::smallestComboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraLookAndFeel)
};
