#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/views/ModuleFrame.h"

using juce::Rectangle;
using uitest::argb;

namespace
{

struct FrameFixture
{
    FrameFixture (const juce::String& title, juce::StringArray names, ModuleFrame::Parts parts, int width = 232,
                  int height = 400)
        : frame (title, "Kind", names, panel, help, parts)
    {
        frame.setSize (width, height);
    }
    uitest::NoHelpLine help;
    juce::Component panel;
    ModuleFrame frame;
};
} // namespace

TEST (ModuleFrame, HeaderPresetRowAndPanelLayout)
{
    // At 232 x 400: a 10-pixel padding, the power button and the gain knob at the header's
    // right, the preset row under the 56-pixel header, the panel below it.
    FrameFixture full ("Control", {"A", "B"}, ModuleFrame::allParts);
    auto& f = full.frame;
    const std::pair<juce::Component*, Rectangle<int>> rows[] = {
        {&f.bypassButton, {198, 26, 24, 24}}, {&f.gainKnob, {148, 10, 46, 56}},
        {&f.titleLabel, {10, 10, 138, 18}},   {&f.kindLabel, {10, 28, 138, 14}},
        {&f.prevButton, {10, 72, 22, 22}},    {&f.presetSelector, {36, 72, 160, 22}},
        {&f.nextButton, {200, 72, 22, 22}},   {&full.panel, {10, 102, 212, 288}},
    };
    for (const auto& [component, expected] : rows)
        EXPECT_EQ (component->getBounds(), expected) << component->getName();

    // Hiding the gain gives the labels its room; showing it again restores the layout.
    f.setGainVisible (false);
    EXPECT_FALSE (f.gainKnob.isVisible());
    EXPECT_EQ (f.titleLabel.getBounds(), Rectangle<int> (10, 10, 184, 18));
    f.setGainVisible (true);
    EXPECT_EQ (f.titleLabel.getBounds(), Rectangle<int> (10, 10, 138, 18));

    // Bypass only: no gain, no preset row, the panel a panel gap below the header.
    FrameFixture pitcher ("Pitcher", {}, ModuleFrame::powerButtonOnly);
    EXPECT_FALSE (pitcher.frame.gainKnob.isVisible());
    EXPECT_FALSE (pitcher.frame.presetSelector.isVisible());
    EXPECT_EQ (pitcher.frame.titleLabel.getBounds(), Rectangle<int> (10, 10, 184, 18));
    EXPECT_EQ (pitcher.panel.getBounds(), Rectangle<int> (10, 74, 212, 316));
    pitcher.frame.setGainVisible (true);
    pitcher.frame.setGainVisible (false);
    EXPECT_FALSE (pitcher.frame.gainKnob.isVisible()) << "a frame without a gain knob ignores the call";

    // No header parts: the labels take the whole inner width.
    FrameFixture bare ("Vocal Effects", {}, ModuleFrame::titleOnly);
    EXPECT_FALSE (bare.frame.bypassButton.isVisible());
    EXPECT_EQ (bare.frame.titleLabel.getBounds(), Rectangle<int> (10, 10, 212, 18));

    // Too small for anything: nothing goes negative.
    FrameFixture tiny ("T", {"A"}, ModuleFrame::allParts, 12, 8);
    for (auto* c : tiny.frame.getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
}

TEST (ModuleFrame, StepPresetWrapsAndNotifiesLater)
{
    FrameFixture fixture ("Motion", {"Twin Voice", "Wild Motion", "Shimmer", "Sweep"}, ModuleFrame::allParts);
    auto& f = fixture.frame;
    EXPECT_EQ (f.presetSelector.getSelectedId(), 1);
    EXPECT_EQ (f.prevButton.getTooltip(), "Previous preset");
    EXPECT_EQ (f.nextButton.getTooltip(), "Next preset");
    for (auto* c :
         std::initializer_list<juce::Component*>{&f.prevButton, &f.nextButton, &f.bypassButton, &f.presetSelector})
        EXPECT_FALSE (c->getWantsKeyboardFocus());

    int changes = 0;
    f.presetSelector.onChange = [&] { ++changes; };
    const struct
    {
        int from, delta, to;
    } cases[] = {
        {3, +1, 0}, {0, -1, 3}, {1, +1, 2}, {2, -1, 1}, {0, -9, 3}, {-1, -1, 3}, {-1, +1, 0},
    };
    for (const auto& c : cases)
    {
        f.presetSelector.setSelectedItemIndex (c.from, juce::dontSendNotification);
        const int before = changes;
        f.stepPreset (c.delta);
        EXPECT_EQ (f.presetSelector.getSelectedItemIndex(), c.to) << c.from << " " << c.delta;
        EXPECT_EQ (changes, before) << "the change is reported asynchronously";
        EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return changes == before + 1; })) << changes - before;
    }

    FrameFixture empty ("Empty", {}, ModuleFrame::allParts);
    empty.frame.stepPreset (+1);
    empty.frame.stepPreset (-1);
    EXPECT_EQ (empty.frame.presetSelector.getSelectedItemIndex(), -1);
}

// The frame alone, painted: its fill over pictures, its outline or accent, and the Cat theme's paw.
TEST (ModuleFrame, PaintAcrossThemes)
{
    FrameFixture fixture ("Control", {"A"}, ModuleFrame::allParts);
    auto& f = fixture.frame;
    const struct
    {
        int theme;
        juce::uint32 fill, outline;
        bool paw;
    } cases[] = {
        {0, 0xFF1A1C22, 0xFF33363F, false}, // no picture: the panel, opaque
        {4, 0x8C000000, 0xFF2A3A28, false}, // picture with dark panels: black at alpha 140
        {6, 0x8C000000, 0xFF6B4A2E, true},  // Cat: dark panels and the paw icon
        {7, 0xE6E4CDAE, 0xFF6B4A2E, false}, // picture: the panel at alpha 230
        {9, 0xE60A0A0A, 0xFF2A2A2A, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        uitest::ScopedTheme theme (c.theme);
        const auto image = uitest::paint (f);
        EXPECT_TRUE (uitest::closeTo (argb (image, 116, 300), c.fill));
        EXPECT_EQ (argb (image, 116, 0), c.outline);
        EXPECT_EQ (argb (image, 0, 200), c.outline);

        // The paw sits 6 px right of the title text, 14 x 14, centred on the title's line.
        const int x = 10 + (int)f.titleLabel.getFont().getStringWidthFloat ("Control") + 6;
        int accentPixels = 0, outside = 0;
        const auto accent = getTheme (c.theme).accent;
        for (int y = 0; y < 40; ++y)
            for (int px = 10; px < 130; ++px)
            {
                const auto pixel = image.getPixelAt (px, y);
                const bool isAccent = pixel.getAlpha() > 200 && std::abs (pixel.getRed() - accent.getRed()) < 8 &&
                                      std::abs (pixel.getGreen() - accent.getGreen()) < 8 &&
                                      std::abs (pixel.getBlue() - accent.getBlue()) < 8;
                if (!isAccent)
                    continue;
                ++accentPixels;
                if (px < x || px >= x + 14 || y < 12 || y >= 26)
                    ++outside;
            }
        EXPECT_EQ (accentPixels > 10, c.paw) << accentPixels;
        EXPECT_EQ (outside, 0);
    }

    uitest::ScopedTheme poppo (9);
    f.setAccentColour (juce::Colour (0xFFEE1489));
    EXPECT_EQ (argb (uitest::paint (f), 116, 0), 0xFFEE1489u);
    f.setAccentColour (juce::Colour (0x00000000));
    EXPECT_EQ (argb (uitest::paint (f), 116, 0), 0xFF2A2A2Au);
}
