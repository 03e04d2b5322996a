/*
 * Checks three toolkit buttons: their starting toggle states and names, that none takes keyboard
 * focus, how left and right clicks act, and the pixels each paints in its states and in every
 * theme. Paint checks use fixed sizes, so each coordinate follows from the geometry described
 * beside it.
 */
#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/AirCharacterSwitch.h"
#include "ui/toolkit/BypassToggleButton.h"
#include "ui/toolkit/PowerButton.h"

using uitest::argb;

TEST (Buttons, StartStatesAndTheyKeepKeyboardFocusAway)
{
    PowerButton power;
    AirCharacterSwitch air;
    BypassToggleButton bypass ("EQ");
    // The power and bypass buttons start on, the air switch off.
    EXPECT_TRUE (power.getToggleState());
    EXPECT_FALSE (air.getToggleState());
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_EQ (power.getName(), "PowerButton");
    EXPECT_EQ (air.getName(), "AirCharacterSwitch");
    EXPECT_EQ (bypass.getName(), "EQ");
    EXPECT_EQ (bypass.getButtonText(), "EQ");
    // None of the three takes keyboard focus, either by itself or on a click.
    for (juce::Button* b : std::initializer_list<juce::Button*>{&power, &air, &bypass})
    {
        EXPECT_FALSE (b->getWantsKeyboardFocus()) << b->getName();
        EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getName();
    }
}

TEST (Buttons, ClicksToggleAndABypassRightClickOnlyCallsBack)
{
    UI_NEEDS_DISPLAY();
    PowerButton power;
    AirCharacterSwitch air;
    BypassToggleButton bypass ("PREAMP");
    int rightClicks = 0;
    bypass.onRightClick = [&] { ++rightClicks; };

    juce::Component row;
    row.setSize (300, 40);
    row.addAndMakeVisible (power);
    row.addAndMakeVisible (air);
    row.addAndMakeVisible (bypass);
    power.setBounds (0, 0, 40, 40);
    air.setBounds (100, 0, 60, 30);
    bypass.setBounds (200, 0, 90, 30);
    uitest::TestWindow window (row, 300, 40);

    // Clicks at the centre of each button's bounds.
    window.click ({20, 20});
    window.click ({130, 15});
    EXPECT_FALSE (power.getToggleState());
    EXPECT_TRUE (air.getToggleState());

    int clicks = 0;
    bypass.onClick = [&] { ++clicks; };
    // A right click calls onRightClick only: no toggle and no onClick.
    window.click ({240, 15}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_TRUE (bypass.getToggleState()) << "a right click never toggles";
    EXPECT_EQ (clicks, 0);

    window.click ({240, 15});
    EXPECT_FALSE (bypass.getToggleState()) << "the next left click toggles";
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);

    // With no right-click callback, a right click still neither toggles nor clicks.
    bypass.onRightClick = nullptr;
    window.click ({240, 15}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_EQ (clicks, 1);
}

TEST (Buttons, PowerButtonColoursFollowItsState)
{
    PowerButton power;
    power.setSize (40, 40);
    // Ring: 1.5 px at radius 18 around (20, 20); the stem runs up from the centre.
    const auto on = uitest::paint (power);
    // Thin anti-aliased lines: their colour, not their coverage, is what is checked.
    const auto rgb = [] (const juce::Image& image, int x, int y) { return argb (image, x, y) | 0xFF000000u; };
    // (20, 2) lies on the ring, 18 above the centre; (20, 16) lies on the stem, 4 above it.
    EXPECT_TRUE (uitest::closeTo (rgb (on, 20, 2), 0xFF4FC3A1u)) << "ring";
    EXPECT_TRUE (uitest::closeTo (rgb (on, 20, 16), 0xFF4FC3A1u)) << "stem";
    // (8, 20) is 12 from the centre, between ring and symbol, and must stay fully transparent.
    EXPECT_EQ (argb (on, 8, 20) >> 24, 0u) << "nothing between ring and symbol";

    power.setToggleState (false, juce::dontSendNotification);
    const auto off = uitest::paint (power);
    EXPECT_TRUE (uitest::closeTo (rgb (off, 20, 2), 0xFF55585Fu));
    EXPECT_TRUE (uitest::closeTo (rgb (off, 20, 16), 0xFF777A80u));

    // Under the mouse the inside is tinted with the ring colour at alpha 0x26.
    const auto hovered = uitest::draw (40, 40, [&] (juce::Graphics& g) { power.paintButton (g, true, false); });
    // Drawn hovered but not pressed, with the button now off, so the tint takes the off ring
    // colour.
    EXPECT_TRUE (uitest::closeTo (argb (hovered, 8, 20), 0x2655585Fu));

    // At 3 × 3 the button must paint nothing at all.
    PowerButton tiny;
    tiny.setSize (3, 3);
    const auto nothing = uitest::paint (tiny);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (argb (nothing, x, y) >> 24, 0u);
}

TEST (Buttons, ThemedButtonsKeyPixelsInEveryTheme)
{
    AirCharacterSwitch air;
    air.setSize (60, 30);
    BypassToggleButton bypass ("");
    bypass.setSize (90, 30);
    // Themes 0 to 9.
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        const auto& t = getTheme (i);
        SCOPED_TRACE (t.name);

        // Track (2, 2, 56, 26); knob 22 across at x 4 (off) or 34 (on), y 4.
        air.setToggleState (false, juce::dontSendNotification);
        const auto off = uitest::paint (air);
        // Off, the knob covers x 4 to 26, so (15, 15) is knob and (45, 15) bare track; on, it
        // covers 34 to 56 and the two swap.
        EXPECT_EQ (argb (off, 15, 15), t.accent.getARGB()) << "knob at the left";
        EXPECT_EQ (argb (off, 45, 15), t.track.getARGB());
        air.setToggleState (true, juce::dontSendNotification);
        const auto on = uitest::paint (air);
        EXPECT_EQ (argb (on, 45, 15), t.accent.getARGB()) << "knob at the right";
        EXPECT_EQ (argb (on, 15, 15), t.track.getARGB());

        bypass.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (argb (uitest::paint (bypass), 10, 15), t.buttonOn.getARGB());
        // Row 0 is the button's outline edge.
        EXPECT_EQ (argb (uitest::paint (bypass), 45, 0), t.outline.getARGB());
        bypass.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (argb (uitest::paint (bypass), 10, 15), t.panel.getARGB());

        // Pressed: each channel / 1.15; under the mouse: the distance to white / 1.08.
        const auto face = t.panel;
        const auto down = uitest::draw (90, 30, [&] (juce::Graphics& g) { bypass.paintButton (g, true, true); });
        // 0.86956525 is 1 / 1.15 and the cast truncates: a channel of 100 gives 86.96, so 86.
        const auto ch = [] (juce::uint8 c) { return (juce::uint8) ((float)c * 0.86956525f); };
        EXPECT_EQ (
            argb (down, 10, 15),
            juce::Colour (ch (face.getRed()), ch (face.getGreen()), ch (face.getBlue()), (juce::uint8)255).getARGB());
        const auto over = uitest::draw (90, 30, [&] (juce::Graphics& g) { bypass.paintButton (g, true, false); });
        // 0.9259259 is 1 / 1.08: a channel of 100 gives 255 − 155 × 0.9259 = 111.48, so 111.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float)c) * 0.9259259f); };
        EXPECT_EQ (argb (over, 10, 15),
                   juce::Colour (lift (face.getRed()), lift (face.getGreen()), lift (face.getBlue()), (juce::uint8)255)
                       .getARGB());
    }
}
