/*
 * Right-click reset tests that drive real mouse events through an offscreen window. The first test
 * gives each control with a reset menu a start value, then right-presses and drags off the
 * control's centre and checks that the value did not move. It then clicks the popup's reset button
 * and waits until the value reaches its reset value and the popup has closed. The second test sets
 * a two-thumb cut slider to a range, right-clicks at a proportion of its width and checks which
 * thumb was reset. Values are read in natural units, and asynchronous updates are awaited by
 * running the message loop.
 */
#include "ui/PanelTestSupport.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;

// Real right clicks on every control with a menu, then RESET: the value it gives is not always
// the parameter's default, and the right press itself moves nothing.
TEST_F (PanelTest, RightClickResetGivesEachControlItsValue)
{
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);

    // target is the component that receives the press, which for a knob is its inner slider. menu
    // is looked up through the panel's controls by the outer control. popupHeight is the expected
    // height of the popup content.
    struct Row
    {
        const char* name;
        juce::Component& target;
        RightClickReset& menu;
        const char* id;
        float start, reset;
        int popupHeight;
    };
    auto& c = board.control;
    auto& ch = board.character;
    auto& a = board.atmosphere;
    // The pitcher rows expect a 96-pixel popup against 40 for the rest. Reset values are in the
    // parameter's units, for example 5200 Hz for the frequency and 2 for the rate.
    const Row rows[] = {
        {"gate", c.gateSlider, *c.controls.menuFor (c.gateSlider), "control_gate_amount", 60.0f, 0.0f, 40},
        {"compressor", c.compressorKnob.slider, *c.controls.menuFor (c.compressorKnob), "control_compressor_macro",
         70.0f, 0.0f, 40},
        {"colour (the clean setting)", c.colorBox, *c.controls.menuFor (c.colorBox), "control_color_amount", 100.0f,
         0.0f, 40},
        {"de-esser", c.deesserKnob.slider, *c.controls.menuFor (c.deesserKnob), "control_deesser_amount", 30.0f, 0.0f,
         40},
        {"frequency", c.freqBox, *c.controls.menuFor (c.freqBox), "control_deesser_freq", 9000.0f, 5200.0f, 40},
        {"low", ch.lowSlider, *ch.controls.menuFor (ch.lowSlider), "character_low_gain", 6.0f, 0.0f, 40},
        {"mid", ch.midSlider, *ch.controls.menuFor (ch.midSlider), "character_mid_gain", -6.0f, 0.0f, 40},
        {"high", ch.highSlider, *ch.controls.menuFor (ch.highSlider), "character_high_gain", 9.0f, 0.0f, 40},
        {"air", ch.airSlider, *ch.controls.menuFor (ch.airSlider), "character_air_gain", 80.0f, 0.0f, 40},
        {"reverb", a.reverbKnob.slider, *a.controls.menuFor (a.reverbKnob), "atmosphere_reverb_amount", 50.0f, 0.0f,
         40},
        {"decay", a.decayBox, *a.controls.menuFor (a.decayBox), "atmosphere_reverb_decay", 6.5f, 1.8f, 40},
        {"reverb ducking", a.reverbDuckingSlider, *a.controls.menuFor (a.reverbDuckingSlider),
         "atmosphere_reverb_ducking", 35.9f, 0.0f, 40},
        {"delay", a.delayKnob.slider, *a.controls.menuFor (a.delayKnob), "atmosphere_delay_amount", 50.0f, 0.0f, 40},
        {"rate (1/8)", a.rateBox, *a.controls.menuFor (a.rateBox), "atmosphere_delay_rate", 0.0f, 2.0f, 40},
        {"delay ducking", a.delayDuckingSlider, *a.controls.menuFor (a.delayDuckingSlider), "atmosphere_delay_ducking",
         20.0f, 0.0f, 40},
        {"texture intensity", board.texture.intensityKnob.slider,
         *board.texture.controls.menuFor (board.texture.intensityKnob), "power_intensity", 50.0f, 0.0f, 40},
        {"texture dry/wet", board.texture.dryWetKnob.slider, *board.texture.controls.menuFor (board.texture.dryWetKnob),
         "power_amount", 50.0f, 0.0f, 40},
        {"motion intensity", board.motion.intensityKnob.slider,
         *board.motion.controls.menuFor (board.motion.intensityKnob), "motion_intensity", 50.0f, 0.0f, 40},
        {"motion dry/wet", board.motion.dryWetKnob.slider, *board.motion.controls.menuFor (board.motion.dryWetKnob),
         "motion_amount", 50.0f, 0.0f, 40},
        // With MIDI learn; the correction resets to full, the retune speed to its default.
        {"retune", board.pitcher.retuneKnob.slider, *board.pitcher.controls.menuFor (board.pitcher.retuneKnob),
         "pitcher_retune_speed", 90.0f, 35.0f, 96},
        {"correction", board.pitcher.correctionKnob.slider,
         *board.pitcher.controls.menuFor (board.pitcher.correctionKnob), "pitcher_correction_amount", 10.0f, 100.0f,
         96},
    };

    // All start values are written first and given one tick to reach the controls; otherwise the
    // no-movement check would compare against controls still showing old values.
    for (const auto& row : rows)
        paneltest::setFromOutside (tree, row.id, row.start);
    paneltest::waitOneTick();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Off the centre, where a slider's press would move its value.
        const auto at = board.centreOf (row.target) +
                        juce::Point<float> ((float)row.target.getWidth() / 5.0f, (float)row.target.getHeight() / -5.0f);
        // A right press, a drag of 5 right and 20 up, and a release; neither the press nor the
        // drag may change the value.
        window.press (at, juce::ModifierKeys::rightButtonModifier);
        window.drag (at + juce::Point<float> (5.0f, -20.0f), juce::ModifierKeys::rightButtonModifier);
        window.release (at + juce::Point<float> (5.0f, -20.0f));
        // Gives any asynchronous value update time to land before the no-movement check.
        uitest::runMessageLoop (40);
        EXPECT_NEAR (paneltest::natural (tree, row.id), row.start, 1.0e-3f) << "the right press moved it";

        // The right press opened this popup. ASSERT_NE returns from the whole test function, so a
        // missing popup leaves the later rows unchecked.
        auto* content = row.menu.getOpenContent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getHeight(), row.popupHeight);
        // The reset is applied and the popup closed asynchronously, so the loop runs until both
        // have happened.
        content->resetButton.triggerClick();
        uitest::runMessageLoopUntil (
            [&] {
                return std::abs (paneltest::natural (tree, row.id) - row.reset) < 1.0e-3f &&
                       row.menu.getOpenCallOut() == nullptr;
            });
        EXPECT_NEAR (paneltest::natural (tree, row.id), row.reset, 1.0e-3f);
        EXPECT_EQ (row.menu.getOpenCallOut(), nullptr);
    }

    // After the resets the texts show the reset values: colour 0 as "0%", frequency 5200 as
    // "5.2kHz", rate 2 as "1/8", and the reverb ducking label with two spaces before "0%".
    EXPECT_EQ (c.colorBox.getDisplayText(), "0%");
    EXPECT_EQ (c.freqBox.getDisplayText(), "5.2kHz");
    EXPECT_EQ (a.rateBox.getDisplayText(), "1/8");
    EXPECT_EQ (a.reverbDuckingLabel.getText(), "Ducking  0%");
}

// The two-thumb sliders: a right press resets the nearer thumb (ties to the lower one) and never
// drags a thumb to the press.
TEST_F (PanelTest, RightClickOnACutSliderResetsTheNearerThumb)
{
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);

    // Each cut slider is driven by a low id and a high id, set and read in the same 0-to-1
    // proportions as the presses.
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
    // In the first press the low thumb at 0.2 is 0.18 away from the press at 0.38 and the high
    // thumb at 0.6 is 0.22 away, so the low thumb resets to 0. A press at 0.42 is nearer the high
    // thumb, which resets to 1.
    const struct
    {
        float low, high, pressAt; // press as a proportion of the slider's width
        float lowAfter, highAfter;
    } presses[] = {
        {0.2f, 0.6f, 0.38f, 0.0f, 0.6f},
        {0.2f, 0.6f, 0.42f, 0.2f, 1.0f},
        {0.2f, 0.6f, 0.1f, 0.0f, 0.6f},
        {0.3f, 0.3f, 0.9f, 0.0f, 0.3f}, // on top of each other, a tie: the lower
    };

    for (const auto& row : rows)
        for (const auto& p : presses)
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (p.pressAt));
            // The high thumb is raised to 1 first, so the new low value is written while the high
            // value is at its top and the pair does not cross during setup.
            paneltest::setFromOutside (tree, row.highId, 1.0f);
            paneltest::setFromOutside (tree, row.lowId, p.low);
            paneltest::setFromOutside (tree, row.highId, p.high);
            // One tick lets the slider take the new values before the click is measured against
            // its thumb positions.
            paneltest::waitOneTick();

            const auto origin = board.getLocalPoint (&row.slider, juce::Point<int>()).toFloat();
            // y + 12 is mid-height on the 24-pixel-high cut slider.
            const juce::Point<float> at (origin.x + p.pressAt * (float)row.slider.getWidth(), origin.y + 12.0f);
            window.click (at, juce::ModifierKeys::rightButtonModifier);
            // The reset lands asynchronously, so the loop waits until both values match within
            // tolerance.
            uitest::runMessageLoopUntil (
                [&]
                {
                    return std::abs (paneltest::natural (tree, row.lowId) - p.lowAfter) <= 1.0e-4f &&
                           std::abs (paneltest::natural (tree, row.highId) - p.highAfter) <= 1.0e-4f;
                });
            EXPECT_NEAR (paneltest::natural (tree, row.lowId), p.lowAfter, 1.0e-4f);
            EXPECT_NEAR (paneltest::natural (tree, row.highId), p.highAfter, 1.0e-4f);
        }
}
