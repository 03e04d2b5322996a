/*
 * Tests the knob's percentage text, its caption layout and colours, and hover help that follows
 * the mouse. The percentage cases call the free functions directly. The layout and colour cases
 * build a RotaryKnob and read the bounds of its slider and label, or pixels painted from it. The
 * hover case puts a knob and a button in a panel inside a test window and records every show and
 * clear call on a stub target. The theme is set through uitest::ScopedTheme, so colour checks
 * depend on which theme is current when the knob paints.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/RotaryKnob.h"

using uitest::argb;

TEST (RotaryKnob, PercentageRoundsHalvesAwayFromZero)
{
    // Worked rows: -6 of -12..12 is (-6 + 12) / 24 = 0.25, so "25%". A zero-width range 5..5 gives
    // "0%" rather than dividing by zero. -0.005 is -0.5%, which rounds away from zero to "-1%",
    // just as 0.125 rounds up to "13%".
    const struct
    {
        double value, minimum, maximum;
        const char* text;
    } cases[] = {
        {0.25, 0, 1, "25%"}, {0.125, 0, 1, "13%"}, {0.625, 0, 1, "63%"}, {0.0, 0, 1, "0%"},
        {1.0, 0, 1, "100%"}, {5, 5, 5, "0%"},      {-6, -12, 12, "25%"}, {-0.005, 0, 1, "-1%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (percentageText (c.value, c.minimum, c.maximum), c.text) << c.value;

    // The bubble's text is taken over the range the slider has when it is drawn.
    juce::Slider slider;
    enablePercentagePopup (slider);
    slider.setRange (0.0, 1.0);
    EXPECT_EQ (slider.getTextFromValue (0.125), "13%");
    // The value 0.125 is half of 0..0.25, so the same value now reads "50%" although the popup was
    // enabled before either range was set.
    slider.setRange (0.0, 0.25);
    EXPECT_EQ (slider.getTextFromValue (0.125), "50%");
}

TEST (RotaryKnob, CaptionTakesTheBottomSixteenPixels)
{
    // An 80-pixel-tall knob leaves 80 - 16 = 64 pixels for the slider. It starts at the value 0.5
    // and shows its value as a percentage.
    RotaryKnob knob ("Reverb", true);
    knob.setSize (60, 80);
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 60, 64));
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 64, 60, 16));
    EXPECT_EQ (knob.label.getFont().getHeight(), 12.0f);
    EXPECT_EQ (knob.slider.getValue(), 0.5);
    EXPECT_EQ (knob.slider.getTextFromValue (0.25), "25%");

    // With an empty caption, the slider takes the whole knob. Once text is set and resized() runs,
    // the 16-pixel strip appears, and 70 - 16 = 54.
    RotaryKnob bare ("", false);
    bare.setSize (50, 70);
    EXPECT_EQ (bare.slider.getBounds(), bare.getLocalBounds());
    EXPECT_EQ (bare.label.getFont().getHeight(), 10.0f);
    bare.setLabelText ("Mix");
    bare.resized();
    EXPECT_EQ (bare.slider.getBounds(), juce::Rectangle<int> (0, 0, 50, 54));
}

TEST (RotaryKnob, AccentOverrideAndThemeColours)
{
    uitest::ScopedTheme theme (1);
    MivoraLookAndFeel lnf;
    RotaryKnob knob ("", false);
    knob.setLookAndFeel (&lnf);
    knob.setBounds (0, 0, 106, 106);
    // The pointer at proportion 0.5 of the default angles runs straight up from the centre.
    const auto pointer = [&] { return argb (uitest::paint (knob), 53, 40); };
    EXPECT_EQ (pointer(), getTheme (1).accent.getARGB());
    knob.setAccentColour (juce::Colour (0xFFFF8800));
    EXPECT_EQ (pointer(), 0xFFFF8800u);
    knob.setAccentColour (juce::Colour (0x00123456)); // any transparent colour removes it
    EXPECT_EQ (pointer(), getTheme (1).accent.getARGB());

    // A theme change recolours the caption.
    uitest::ScopedTheme::choose (7);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), getTheme (7).textSecondary);
    knob.setLookAndFeel (nullptr);
}

namespace
{
// Each call is recorded as a string, so the test can compare both the order and the text of the
// calls.
struct HelpLine : HoverInfoTarget
{
    void showHoverInfo (const juce::String& text) override { events.push_back ("show " + text); }
    void clearHoverInfo() override { events.push_back ("clear"); }
    std::vector<juce::String> events;
};
} // namespace

TEST (HoverHelp, FollowsTheMouseAcrossControlsAndTheirChildren)
{
    UI_NEEDS_DISPLAY();
    HelpLine help;
    juce::Component panel;
    RotaryKnob knob ("Mix", false);
    juce::TextButton button ("Go");
    panel.addAndMakeVisible (knob);
    panel.addAndMakeVisible (button);
    knob.setBounds (0, 0, 60, 80);
    button.setBounds (100, 0, 60, 30);
    auto knobHelp = std::make_unique<HoverInfoAttachment> (knob, help, "Wet and dry mix");
    HoverInfoAttachment buttonHelp (button, help, "Start");
    uitest::TestWindow window (panel, 200, 100);

    window.move ({30, 72}); // the knob's caption
    window.move ({30, 30}); // the slider inside the knob
    window.move ({130, 15});
    window.move ({180, 90});
    // Trace: the caption shows the help. The move to the slider, a child of the same knob, clears
    // it and shows it again. The button clears it and shows "Start". Empty space at (180, 90)
    // clears it.
    const std::vector<juce::String> expected{"show Wet and dry mix", "clear", "show Wet and dry mix", "clear",
                                             "show Start",           "clear"};
    EXPECT_EQ (help.events, expected);

    // Once the attachment is gone the control no longer reports.
    knobHelp.reset();
    help.events.clear();
    window.move ({30, 30});
    EXPECT_TRUE (help.events.empty());
}
