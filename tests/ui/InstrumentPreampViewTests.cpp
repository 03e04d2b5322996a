#include <gtest/gtest.h>

#include "ui/EditorTestSupport.h"
#include "ui/PanelTestSupport.h"
#include "ui/views/InstrumentPreampView.h"

using Rect = juce::Rectangle<int>;
using paneltest::natural;
using paneltest::setFromOutside;

namespace
{
struct InstrumentPreampViewTest : paneltest::PanelTest
{
    InstrumentPreampView view{tree};
    InstrumentPreampViewTest() { view.setSize (1176, 528); }
};

const char* const preampIds[] = {"instrument_preamp_gain", "instrument_preamp_bass", "instrument_preamp_mid",
                                 "instrument_preamp_treble", "instrument_preamp_level"};
} // namespace

// Five equal columns at any size, each knob inset within its column; the spare pixels stay at the right.
TEST_F (InstrumentPreampViewTest, Layout)
{
    const auto knobs = view.getKnobs();

    const struct
    {
        int width, height;
        Rect knobs[5];
    } cases[] = {
        // The editor's size: columns of 228 inside a 16-pixel margin, four left over.
        {1176,
         528,
         {{32, 32, 196, 464}, {260, 32, 196, 464}, {488, 32, 196, 464}, {716, 32, 196, 464}, {944, 32, 196, 464}}},
        // A = 171: columns of 34, one pixel left over.
        {203, 100, {{32, 32, 2, 36}, {66, 32, 2, 36}, {100, 32, 2, 36}, {134, 32, 2, 36}, {168, 32, 2, 36}}},
        {20, 40, {{32, 32, 0, 0}, {32, 32, 0, 0}, {32, 32, 0, 0}, {32, 32, 0, 0}, {32, 32, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        view.setSize (c.width, c.height);
        for (size_t k = 0; k < knobs.size(); ++k)
            EXPECT_EQ (knobs[k]->getBounds(), c.knobs[k]) << c.width << " x " << c.height << ", knob " << k;
    }
}

// Each knob is its parameter both ways, with its caption, range and value text.
TEST_F (InstrumentPreampViewTest, KnobsAreTheirParameters)
{
    const struct
    {
        RotaryKnob& knob;
        const char* caption;
        double minimum, maximum;
        float turnedTo;
        const char* bubble;
    } rows[] = {
        {view.gainKnob, "Gain", 0.0, 100.0, 40.0f, "40%"},
        {view.bassKnob, "Bass", -12.0, 12.0, 3.0f, "+3.0 dB"},
        {view.midKnob, "Mid", -12.0, 12.0, -4.5f, "-4.5 dB"},
        {view.trebleKnob, "Treble", -12.0, 12.0, 6.0f, "+6.0 dB"},
        {view.levelKnob, "Level", -12.0, 12.0, -12.0f, "-12.0 dB"},
    };
    for (size_t k = 0; k < std::size (rows); ++k)
    {
        const auto& row = rows[k];
        SCOPED_TRACE (row.caption);
        auto& slider = row.knob.slider;
        EXPECT_EQ (row.knob.label.getText(), row.caption);
        EXPECT_EQ (slider.getMinimum(), row.minimum);
        EXPECT_EQ (slider.getMaximum(), row.maximum);

        slider.setValue (row.turnedTo, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (natural (tree, preampIds[k]), row.turnedTo);

        setFromOutside (tree, preampIds[k], 1.0f);
        EXPECT_DOUBLE_EQ (slider.getValue(), 1.0) << "the host moves the knob";
        // The value bubble: the value in its unit, at a precision a user reads.
        EXPECT_EQ (slider.getTextFromValue (row.turnedTo), row.bubble);
    }
}

// RESET on every knob sets 0 (for Gain the bottom of 0 to 100) and offers no learning; the right
// press itself moves nothing.
TEST_F (InstrumentPreampViewTest, RightClickReset)
{
    UI_NEEDS_DISPLAY();
    paneltest::OffscreenWindow window (view);
    for (auto* id : preampIds)
        setFromOutside (tree, id, 7.0f);

    const auto knobs = view.getKnobs();
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        SCOPED_TRACE (preampIds[k]);
        auto& slider = knobs[k]->slider;
        const auto at = view.getLocalPoint (&slider, juce::Point<int> (slider.getWidth() / 4, 20)).toFloat();
        window.press (at, juce::ModifierKeys::rightButtonModifier);
        window.drag (at + juce::Point<float> (0.0f, -30.0f), juce::ModifierKeys::rightButtonModifier);
        window.release (at + juce::Point<float> (0.0f, -30.0f));
        uitest::runMessageLoopUntil ([] { return uitest::findOpenRightClickPopup() != nullptr; });
        EXPECT_FLOAT_EQ (natural (tree, preampIds[k]), 7.0f) << "the right press moved it";

        auto* content = uitest::findOpenRightClickPopup();
        ASSERT_NE (content, nullptr);
        EXPECT_FALSE (content->showMidi);
        EXPECT_FALSE (content->showHotkey);
        content->resetButton.triggerClick();
        uitest::runMessageLoopUntil ([&] { return natural (tree, preampIds[k]) == 0.0f; });
        EXPECT_FLOAT_EQ (natural (tree, preampIds[k]), 0.0f);
        EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr);
    }
}

// The page's own fill is the same in every theme; the knobs follow the theme.
TEST_F (InstrumentPreampViewTest, FixedFillInEveryTheme)
{
    for (int theme : {0, 3, 9})
    {
        uitest::ScopedTheme scoped (theme);
        const auto image = uitest::paint (view);
        for (auto at : {juce::Point<int> (5, 5), juce::Point<int> (244, 300), juce::Point<int> (1165, 520)})
            EXPECT_EQ (uitest::argb (image, at.x, at.y), 0xFF0D0E12u) << theme << " at " << at.toString();
    }
}
