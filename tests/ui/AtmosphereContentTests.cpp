/*
 * Checks the atmosphere section of the panel board: the ducking labels, the six level meters fed
 * from the board's levels array, and the delay rate box worked by dragging. Each test sets
 * parameters through the fixture's tree before or after building a PanelBoard, then reads the
 * atmosphere content as the message loop runs.
 */
#include "ui/PanelTestSupport.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;

TEST_F (PanelTest, AtmosphereDuckingLabelsShowTheTruncatedAmount)
{
    // Set before the board exists, so the delay label must show it from the first moment.
    paneltest::setFromOutside (tree, "atmosphere_delay_ducking", 12.0f);
    PanelBoard board (tree, midi, hover);
    auto& a = board.atmosphere;
    EXPECT_EQ (a.reverbDuckingLabel.getText(), "Ducking  0%");
    EXPECT_EQ (a.delayDuckingLabel.getText(), "Ducking  12%") << "shown from the start";

    // 35.9 is shown as 35: the label truncates, while the parameter keeps 35.9.
    a.reverbDuckingSlider.setValue (35.9, juce::sendNotificationSync);
    EXPECT_EQ (a.reverbDuckingLabel.getText(), "Ducking  35%");
    EXPECT_NEAR (paneltest::natural (tree, "atmosphere_reverb_ducking"), 35.9f, 1.0e-4f);

    // A change from outside updates the label; 99.99 truncates to 99, never rounding up to 100.
    paneltest::setFromOutside (tree, "atmosphere_delay_ducking", 99.99f);
    EXPECT_EQ (a.delayDuckingLabel.getText(), "Ducking  99%");
}

TEST_F (PanelTest, AtmosphereMetersAreFedInTheNormalFormOnly)
{
    PanelBoard board (tree, midi, hover);
    auto& a = board.atmosphere;
    // Feeds in the order reverb IN, DUCK, OUT, then delay IN, DUCK, OUT. IN and OUT map (dB + 60)
    // / 72: −12 gives 48/72, −24 gives 36/72, −60 gives 0. DUCK maps a negative feed to its size
    // over 24: −6 gives 0.25, −24 gives 1.
    const float levels[6] = {-12.0f, -6.0f, -24.0f, 0.0f, -24.0f, -60.0f};
    std::copy (std::begin (levels), std::end (levels), board.levels);
    uitest::runMessageLoopUntil (
        [&]
        {
            return std::abs (a.reverbMeter.getInLevel() - 48.0f / 72.0f) <= 1.0e-5f &&
                   std::abs (a.delayMeter.getDuckLevel() - 1.0f) <= 1.0e-5f;
        });
    // IN and OUT over -60..+12 dB, DUCK over 0..24 dB of ducking; each trio from its own three feeds.
    EXPECT_NEAR (a.reverbMeter.getInLevel(), 48.0f / 72.0f, 1.0e-5f);
    EXPECT_NEAR (a.reverbMeter.getDuckLevel(), 0.25f, 1.0e-5f);
    EXPECT_NEAR (a.reverbMeter.getOutLevel(), 36.0f / 72.0f, 1.0e-5f);
    EXPECT_NEAR (a.delayMeter.getInLevel(), 60.0f / 72.0f, 1.0e-5f);
    EXPECT_NEAR (a.delayMeter.getDuckLevel(), 1.0f, 1.0e-5f);
    EXPECT_NEAR (a.delayMeter.getOutLevel(), 0.0f, 1.0e-5f);

    a.setCompact (true);
    // +12 dB is the top of the IN/OUT range, so it maps to 1 once the meters show again.
    std::fill (std::begin (board.levels), std::end (board.levels), 12.0f);
    paneltest::waitOneTick();
    EXPECT_NEAR (a.reverbMeter.getInLevel(), 48.0f / 72.0f, 1.0e-5f) << "the hidden meters keep their last values";

    // Back from compact, the meters resume from the current feeds.
    a.setCompact (false);
    uitest::runMessageLoopUntil (
        [&]
        {
            return std::abs (a.reverbMeter.getInLevel() - 1.0f) <= 1.0e-5f &&
                   std::abs (a.delayMeter.getOutLevel() - 1.0f) <= 1.0e-5f;
        });
    EXPECT_NEAR (a.reverbMeter.getInLevel(), 1.0f, 1.0e-5f);
    EXPECT_NEAR (a.delayMeter.getOutLevel(), 1.0f, 1.0e-5f);
}

TEST_F (PanelTest, AtmosphereRateBoxStepsByDragging)
{
    UI_NEEDS_DISPLAY();
    // Natural value 0 is the first entry, shown as 1/2.
    paneltest::setFromOutside (tree, "atmosphere_delay_rate", 0.0f);
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);
    auto& box = board.atmosphere.rateBox;
    EXPECT_EQ (box.getDisplayText(), "1/2");

    const auto at = board.centreOf (box);
    window.press (at);
    // A 40-pixel drag downward, past the first entry, leaves the box where it is.
    window.drag (at + juce::Point<float> (0.0f, 40.0f));
    window.release (at + juce::Point<float> (0.0f, 40.0f));
    EXPECT_EQ (box.getDisplayText(), "1/2") << "nothing below the first entry";

    window.press (at);
    window.drag (at - juce::Point<float> (0.0f, 40.0f));
    window.release (at - juce::Point<float> (0.0f, 40.0f));
    EXPECT_EQ (box.getDisplayText(), "1/8");
    // The upward 40-pixel drag moves the parameter's natural value from 0 to 2.
    EXPECT_EQ (paneltest::natural (tree, "atmosphere_delay_rate"), 2.0f);
}
