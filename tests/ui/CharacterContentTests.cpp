#include "ui/PanelTestSupport.h"
#include "ui/toolkit/CutRangeFollower.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;

// While a thumb is held the copy-back leaves the slider to the user; after the release it follows
// the parameters again.
TEST_F (PanelTest, CutSlidersFollowTheParametersExceptWhileHeld)
{
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);

    struct Row
    {
        const char* name;
        juce::Slider& slider;
        const char *lowId, *highId;
    };
    const Row rows[] = {
        {"Character", board.character.cutRangeSlider, "character_low_cut", "character_high_cut"},
        {"Atmosphere", board.atmosphere.cutRangeSlider, "atmosphere_low_cut", "atmosphere_high_cut"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto origin = board.getLocalPoint (&row.slider, juce::Point<int>()).toFloat();
        const float y = origin.y + 12.0f;
        // The upper thumb sits 6 pixels in from the right end.
        const juce::Point<float> thumb (origin.x + (float)row.slider.getWidth() - 6.0f, y);
        window.press (thumb);
        window.drag (thumb - juce::Point<float> (40.0f, 0.0f));
        // A two-thumb drag notifies asynchronously.
        uitest::runMessageLoopUntil (
            [&]
            {
                return row.slider.getMaxValue() < 1.0 &&
                       std::abs (paneltest::natural (tree, row.highId) - (float)row.slider.getMaxValue()) <= 1.0e-4f;
            });
        const double held = row.slider.getMaxValue();
        EXPECT_LT (held, 1.0);
        EXPECT_NEAR (paneltest::natural (tree, row.highId), (float)held, 1.0e-4f) << "a drag writes as it goes";

        paneltest::setFromOutside (tree, row.lowId, 0.1f);
        // Held on the spot over several ticks: injected events do not move the display's pointer,
        // so the framework would soon take the button for released without fresh ones.
        for (int i = 0; i < 5; ++i)
        {
            window.drag (thumb - juce::Point<float> (40.0f, 0.0f));
            uitest::runMessageLoop (50);
        }
        EXPECT_DOUBLE_EQ (row.slider.getMinValue(), 0.0) << "held: the copy-back does not move the thumbs";
        EXPECT_DOUBLE_EQ (row.slider.getMaxValue(), held);

        window.release (thumb - juce::Point<float> (40.0f, 0.0f));
        uitest::runMessageLoopUntil ([&] { return std::abs (row.slider.getMinValue() - 0.1) <= 1.0e-6; });
        EXPECT_NEAR (row.slider.getMinValue(), 0.1, 1.0e-6);
        EXPECT_NEAR (row.slider.getMaxValue(), held, 1.0e-6);
    }
}

// A thumb moved with an asynchronous change message (a drag step, a right-click reset) must not
// be put back by a copy-back that runs before the message arrives.
TEST_F (PanelTest, CopyBackLeavesAThumbWhoseChangeIsStillOnItsWay)
{
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0, 0.0);
    auto* low = tree.getParameter ("character_low_cut");
    auto* high = tree.getParameter ("character_high_cut");
    paneltest::setFromOutside (tree, "character_low_cut", 0.2f);
    CutRangeFollower follower (slider, low, high);
    follower.showParameters();
    slider.onValueChange = [&] { follower.writeParameters(); };

    slider.setMinValue (0.0, juce::sendNotificationAsync, false);
    follower.followParameters();
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 0.0);
    uitest::runMessageLoopUntil ([&] { return paneltest::natural (tree, "character_low_cut") == 0.0f; });
    EXPECT_FLOAT_EQ (paneltest::natural (tree, "character_low_cut"), 0.0f);

    // Once written, outside changes are followed again.
    paneltest::setFromOutside (tree, "character_low_cut", 0.4f);
    follower.followParameters();
    EXPECT_NEAR (slider.getMinValue(), 0.4, 1.0e-6);
}
