/*
 * Tests MivoraLookAndFeel: its colour table in themes 0 to 9, and the key pixels of a combo box, a
 * button, linear sliders, two-value sliders and rotary knobs. Each drawing is made through
 * uitest::draw into a small image, and each pixel is checked against the fields of getTheme. Each
 * test picks its theme with ScopedTheme. Where colours come from the table, applyThemeColours runs
 * after the theme change and before any reading or drawing. Blended pixels are compared with
 * closeTo. The pressed and hovered helpers repeat the framework's channel arithmetic for the
 * button states.
 */
#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/MivoraLookAndFeel.h"
#include "ui/toolkit/Theme.h"

using uitest::argb;

namespace
{
// Each test gets a fresh look-and-feel, and every control attached to it is detached before the
// test ends.
struct LookAndFeelTest : ::testing::Test
{
    MivoraLookAndFeel lnf;
};

// A colour channel after darker(0.2) and brighter(0.08), truncated as the framework does.
juce::uint8 pressed (juce::uint8 c)
{
    // Example: a channel of 120 becomes 120 / 1.2 = 100. A channel of 121 gives 100.83, which
    // truncates to 100.
    return (juce::uint8) ((float)c * (1.0f / 1.2f));
}
juce::uint8 hovered (juce::uint8 c)
{
    // Example: a channel of 120 becomes 255 - 135 / 1.08 = 255 - 125 = 130, so the distance to
    // white shrinks.
    return (juce::uint8) (255.0f - (255.0f - (float)c) * (1.0f / 1.08f));
}
} // namespace

TEST_F (LookAndFeelTest, ColourTableFollowsTheCurrentTheme)
{
    // Controls built once take the new colours without being rebuilt.
    juce::Label label;
    juce::TextButton button;
    label.setLookAndFeel (&lnf);
    button.setLookAndFeel (&lnf);
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        // This refills the table for the theme just chosen. Without it, the table would keep the
        // previous theme's colours.
        lnf.applyThemeColours();
        const auto& t = getTheme (i);
        SCOPED_TRACE (t.name);
        // The label and the button set no colours of their own, so findColour falls through to the
        // look-and-feel's table.
        EXPECT_EQ (label.findColour (juce::Label::textColourId), t.textSecondary);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), t.panel);
        // The highlighted menu background is the accent at alpha 64, over the panel colour, rather
        // than the solid accent.
        const std::pair<int, juce::Colour> expected[] = {
            {juce::ResizableWindow::backgroundColourId, t.background},
            {juce::Slider::thumbColourId, t.accent},
            {juce::Slider::trackColourId, t.accent},
            {juce::Slider::backgroundColourId, t.track},
            {juce::TextButton::buttonColourId, t.panel},
            {juce::TextButton::buttonOnColourId, t.buttonOn},
            {juce::TextButton::textColourOffId, t.textSecondary},
            {juce::TextButton::textColourOnId, t.buttonOnText},
            {juce::ComboBox::backgroundColourId, t.panel},
            {juce::ComboBox::outlineColourId, t.outline},
            {juce::ComboBox::textColourId, t.comboText},
            {juce::ComboBox::arrowColourId, t.accent},
            {juce::Label::textColourId, t.textSecondary},
            {juce::PopupMenu::backgroundColourId, t.panel},
            {juce::PopupMenu::textColourId, t.text},
            {juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha ((juce::uint8)64)},
        };
        for (const auto& [id, colour] : expected)
            EXPECT_EQ (lnf.findColour (id).getARGB(), colour.getARGB()) << std::hex << id;
    }
    label.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ComboBoxKeyPixelsInEveryTheme)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    box.setSize (120, 24);
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        lnf.applyThemeColours();
        const auto& t = getTheme (i);
        SCOPED_TRACE (t.name);
        // Arrow button at x 90, 30 wide: the arrow's centre is (105, 12).
        const auto image = uitest::draw (
            120, 24, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 120, 24, false, 90, 0, 30, 24, box); });
        // Row 12 is the middle of the 24-pixel height. At x 40, that point is clear of the arrow
        // button, so it shows the plain face.
        EXPECT_EQ (argb (image, 40, 12), t.panel.getARGB()) << "face";
        EXPECT_EQ (argb (image, 40, 0), t.outline.getARGB()) << "outline";
        // Alpha 0 at the corner pixel shows that the outline's corner is rounded and leaves that
        // pixel unpainted.
        EXPECT_EQ (argb (image, 0, 0) >> 24, 0u) << "rounded corner";
        EXPECT_EQ (argb (image, 105, 11), t.accent.getARGB()) << "arrow";
        EXPECT_EQ (argb (image, 105, 17), t.panel.getARGB()) << "below the 5-px arrow";
    }
    box.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ButtonFaceDarkensWhenDownAndBrightensUnderTheMouse)
{
    juce::TextButton button;
    button.setSize (60, 20);
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        const auto face = getTheme (i).panel;
        SCOPED_TRACE (getThemeName (i));
        // The row with both flags set uses pressed, so down takes precedence over highlighted. The
        // row with neither flag set leaves each channel as it is.
        const struct
        {
            bool highlighted, down;
            juce::uint8 (*channel) (juce::uint8);
        } states[] = {{false, false, [] (juce::uint8 c) { return c; }},
                      {true, false, hovered},
                      {false, true, pressed},
                      {true, true, pressed}};
        for (const auto& s : states)
        {
            const auto image = uitest::draw (
                60, 20, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, face, s.highlighted, s.down); });
            const auto expected = juce::Colour (s.channel (face.getRed()), s.channel (face.getGreen()),
                                                s.channel (face.getBlue()), (juce::uint8)255);
            EXPECT_EQ (argb (image, 30, 10), expected.getARGB()) << s.highlighted << s.down;
            // The top row, y 0, is the outline in every state, whatever happens to the face.
            EXPECT_EQ (argb (image, 30, 0), getTheme (i).outline.getARGB());
        }
    }

    // A button one pixel wide stays inside its bounds.
    juce::TextButton thin;
    thin.setSize (1, 20);
    const auto image = uitest::draw (
        3, 20, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, thin, juce::Colours::red, false, false); });
    // The image is 3 pixels wide but the button only 1, so pixel x 2 must stay fully transparent.
    EXPECT_EQ (argb (image, 2, 10) >> 24, 0u);
}

TEST_F (LookAndFeelTest, LinearSliderBarStartsAtZeroOrAtTheMinimum)
{
    uitest::ScopedTheme theme (0);
    const auto accent = getTheme (0).accent;
    const auto track = getTheme (0).track;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // Bar colour: the accent at alpha 191 over the track.
    const auto barOverTrack = track.overlaidWith (accent.withAlpha ((juce::uint8)191)).getARGB();

    const auto drawAt = [&] (double minimum, double maximum, double value)
    {
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        // The thumb position maps the value onto 200 pixels starting at x 10. For example, 6 of
        // -12..12 gives 10 + 200 × 0.75 = 160, and zero sits at 110.
        const float pos = (float)(10.0 + 200.0 * (value - minimum) / (maximum - minimum));
        return uitest::draw (
            220, 20,
            [&] (juce::Graphics& g)
            { lnf.drawLinearSlider (g, 10, 0, 200, 20, pos, 0, 0, juce::Slider::LinearHorizontal, slider); });
    };

    {
        // With the value at zero, the thumb is at 110, so there is no bar to either side of it.
        const auto image = drawAt (-12, 12, 0);
        EXPECT_EQ (argb (image, 60, 10), track.getARGB()) << "no bar at zero";
        EXPECT_EQ (argb (image, 160, 10), track.getARGB());
        EXPECT_EQ (argb (image, 110, 10), accent.getARGB()) << "thumb in the middle";
    }
    {
        // The bar runs from zero at 110 to the thumb at 160. So 130 is on the bar, 80 is left of
        // zero and 185 is past the thumb.
        const auto image = drawAt (-12, 12, 6);
        EXPECT_EQ (argb (image, 80, 10), track.getARGB()) << "nothing left of zero";
        EXPECT_TRUE (uitest::closeTo (argb (image, 130, 10), barOverTrack)) << "from zero to the thumb";
        EXPECT_EQ (argb (image, 185, 10), track.getARGB()) << "nothing right of the thumb";
        EXPECT_EQ (argb (image, 160, 10), accent.getARGB());
    }
    {
        // Here -6 puts the thumb at 60. The bar fills 60 to 110 toward zero, so 80 is on it and
        // 140 is bare track.
        const auto image = drawAt (-12, 12, -6);
        EXPECT_TRUE (uitest::closeTo (argb (image, 80, 10), barOverTrack)) << "to the left of zero";
        EXPECT_EQ (argb (image, 140, 10), track.getARGB());
    }
    {
        // A range of 0..1 with value 0.5 puts the thumb at 110, and the bar starts at the left end
        // at 10. So 30 is on the bar and 160 is past the thumb.
        const auto image = drawAt (0, 1, 0.5);
        EXPECT_TRUE (uitest::closeTo (argb (image, 30, 10), barOverTrack)) << "from the left end";
        EXPECT_EQ (argb (image, 160, 10), track.getARGB());
    }
}

TEST_F (LookAndFeelTest, VerticalSliderAroundZeroFillsFromTheMiddle)
{
    uitest::ScopedTheme theme (2);
    const auto& t = getTheme (2);
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (-1.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    // Value 0.5 of -1..1 over 200 px measured from the bottom: pixel 50; zero at 100.
    const auto image =
        uitest::draw (20, 200,
                      [&] (juce::Graphics& g)
                      { lnf.drawLinearSlider (g, 0, 0, 20, 200, 50.0f, 0, 0, juce::Slider::LinearVertical, slider); });
    const auto bar = t.track.overlaidWith (t.accent.withAlpha ((juce::uint8)191)).getARGB();
    // Between the thumb at 50 and zero at 100, so 75 is on the bar. 150 lies below zero, 30 lies
    // above the thumb, and 50 is the thumb itself.
    EXPECT_TRUE (uitest::closeTo (argb (image, 10, 75), bar));
    EXPECT_EQ (argb (image, 10, 150), t.track.getARGB());
    EXPECT_EQ (argb (image, 10, 30), t.track.getARGB());
    EXPECT_EQ (argb (image, 10, 50), t.accent.getARGB());
}

TEST_F (LookAndFeelTest, TwoValueThumbsStaySixPixelsFromTheEnds)
{
    uitest::ScopedTheme theme (1);
    const auto& t = getTheme (1);
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setSkewFactor (0.3); // the drawing ignores the skew
    slider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
    const auto image =
        uitest::draw (200, 20,
                      [&] (juce::Graphics& g)
                      { lnf.drawLinearSlider (g, 0, 0, 200, 20, 0, 0, 0, juce::Slider::TwoValueHorizontal, slider); });
    // With the thumbs 6 pixels from each end, they sit at x 6 and 200 - 1 - 6 = 193.
    EXPECT_EQ (argb (image, 6, 10), t.accent.getARGB()) << "low thumb centred 6 px in";
    EXPECT_EQ (argb (image, 193, 10), t.accent.getARGB()) << "high thumb centred 6 px from the end";
    // The range bar between the two thumbs is the accent at alpha 0.6, not the 191 used by
    // single-value bars.
    EXPECT_TRUE (uitest::closeTo (argb (image, 100, 10), t.track.overlaidWith (t.accent.withAlpha (0.6f)).getARGB()))
        << "range bar";

    slider.setMinAndMaxValues (0.5, 0.5, juce::dontSendNotification);
    const auto equal =
        uitest::draw (200, 20,
                      [&] (juce::Graphics& g)
                      { lnf.drawLinearSlider (g, 0, 0, 200, 20, 0, 0, 0, juce::Slider::TwoValueHorizontal, slider); });
    // Both values at 0.5 put both thumbs at the middle, x 100. Pixel 30, well to the left of them,
    // shows only track.
    EXPECT_EQ (argb (equal, 30, 10), t.track.getARGB()) << "equal values: no range bar";
    EXPECT_EQ (argb (equal, 100, 10), t.accent.getARGB());

    // With the skew applied, 0.5 would sit far to the right of the middle.
    slider.setMinAndMaxValues (0.25, 0.5, juce::dontSendNotification);
    const auto linear =
        uitest::draw (200, 20,
                      [&] (juce::Graphics& g)
                      { lnf.drawLinearSlider (g, 0, 0, 200, 20, 0, 0, 0, juce::Slider::TwoValueHorizontal, slider); });
    // Values map linearly from 6 to 193: 0.25 gives 6 + 46.75 = 52.75, which lands on pixel 53,
    // and 0.5 gives 6 + 93.5 = 99.5, which lands on pixel 100. Pixel 150, past the high thumb, is
    // track.
    EXPECT_EQ (argb (linear, 53, 10), t.accent.getARGB());
    EXPECT_EQ (argb (linear, 100, 10), t.accent.getARGB());
    EXPECT_EQ (argb (linear, 150, 10), t.track.getARGB());
}

TEST_F (LookAndFeelTest, KnobKeyPixelsInEveryTheme)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    // 106 x 106: r = 50, line 6, arc radius 47, disc radius 41, centre (53, 53).
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        const auto& t = getTheme (i);
        SCOPED_TRACE (t.name);
        const auto image = uitest::draw (
            106, 106, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 106, 106, 0.5f, start, end, knob); });
        // Straight up at proportion 0.5: the pointer runs from the centre to (53, 53 - 29.52).
        EXPECT_EQ (argb (image, 52, 6), t.accent.getARGB()) << "value arc at the top";
        // (12, 76) lies 41 left of and 23 below the centre, at a distance of sqrt(2210) = 47, on
        // the arc. It is early in the sweep from 1.2π, so it falls inside the value arc at 0.5.
        // (93, 76) lies past the pointer, on the background arc.
        EXPECT_EQ (argb (image, 12, 76), t.accent.getARGB()) << "value arc, lower left";
        EXPECT_EQ (argb (image, 93, 76), t.outline.getARGB()) << "background arc, lower right";
        // (53, 80) is 27 below the centre, inside the disc of radius 41.
        EXPECT_EQ (argb (image, 53, 80), t.panel.getARGB()) << "inner disc";
        EXPECT_EQ (argb (image, 53, 40), t.accent.getARGB()) << "pointer";
        EXPECT_EQ (argb (image, 53, 24), t.accent.getARGB()) << "tip dot";
        // The halo around the tip dot is the accent at alpha 64 over the panel, 4 pixels right of
        // the tip.
        EXPECT_TRUE (uitest::closeTo (argb (image, 57, 24),
                                      t.panel.overlaidWith (t.accent.withAlpha ((juce::uint8)64)).getARGB()))
            << "halo";
        // 106 / 2 - 50 leaves a 3-pixel margin. (53, 1) is 52 from the centre, outside everything
        // drawn.
        EXPECT_EQ (argb (image, 53, 1) >> 24, 0u) << "3 px margin";
    }
}

TEST_F (LookAndFeelTest, KnobEdgeCases)
{
    uitest::ScopedTheme theme (0);
    const auto& t = getTheme (0);
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    // At the start position: no value arc anywhere.
    const auto atStart = uitest::draw (
        106, 106, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 106, 106, 0.0f, start, end, knob); });
    // At proportion 0, both points on the value arc's path show the background outline.
    EXPECT_EQ (argb (atStart, 12, 76), t.outline.getARGB());
    EXPECT_EQ (argb (atStart, 52, 6), t.outline.getARGB());

    // Disabled: the value arc in dim text, the pointer still in the fill colour.
    juce::Component parent;
    parent.addChildComponent (knob);
    // The knob is enabled itself but sits in a disabled parent. That alone switches the value arc
    // to the dim text colour.
    parent.setEnabled (false);
    const auto disabled = uitest::draw (
        106, 106, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 106, 106, 0.5f, start, end, knob); });
    EXPECT_EQ (argb (disabled, 12, 76), t.textDim.getARGB());
    EXPECT_EQ (argb (disabled, 53, 40), t.accent.getARGB());
    parent.removeChildComponent (&knob);

    // A knob's own accent wins over the theme's.
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFF123456));
    const auto own = uitest::draw (
        106, 106, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 106, 106, 0.5f, start, end, knob); });
    EXPECT_EQ (argb (own, 53, 40), 0xFF123456u);

    // Too small for a disc: nothing fails, nothing is drawn outside.
    for (int size : {0, 4, 12})
    {
        const auto tiny = uitest::draw (
            20, 20, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, size, size, 0.3f, start, end, knob); });
        // (19, 19) lies outside every tested size, so its alpha must stay 0 whether the knob is 0,
        // 4 or 12 pixels.
        EXPECT_EQ (argb (tiny, 19, 19) >> 24, 0u) << size;
    }
}
