/*
 * Two on-screen tests of the panel board, both built from the fixture's tree, midi and hover
 * objects. The first moves the mouse over each control in turn. It checks that the text the hover
 * object reports starts with that control's help prefix and that it clears again over an empty
 * point. The second paints the board under theme 9 and then theme 2. It compares sampled pixels of
 * slider thumbs and button faces, and the knobs' fill colours, against module colours or the
 * theme's own accent and button colour. The two helpers turn a control's position on the board
 * into one sampled pixel.
 */
#include "ui/PanelTestSupport.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;

TEST_F (PanelTest, EveryControlShowsItsHelpTextWhileTheMouseIsOverIt)
{
    // The checks drive real mouse moves through an offscreen window, so the test is gated on a
    // display.
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);
    auto& c = board.control;
    auto& ch = board.character;
    auto& a = board.atmosphere;
    auto& t = board.texture;
    auto& m = board.motion;
    auto& p = board.pitcher;

    // Each row pairs a control with a prefix, not the whole text, so a long help text only has to
    // match its opening words.
    const struct
    {
        juce::Component& control;
        const char* startsWith;
    } rows[] = {
        {c.gateSlider, "Gate -- cuts background noise between phrases; drag to bottom to turn off"},
        {c.gateButton, "Classic Gate -- a threshold gate"},
        {c.aiButton, "AI Denoise -- neural noise reduction"},
        {c.compressorKnob, "Compressor -- evens out loud and quiet moments"},
        {c.colorBox, "Color -- blends in analog-style harmonic warmth; 0% is clean/transparent"},
        {c.deesserKnob, "De-esser -- tames harsh S/T sibilance"},
        {c.freqBox, "Frequency -- which range the de-esser targets. Drag, scroll, or double-click to type"},
        {c.listenButton, "Listen -- solos the isolated frequency band so you can hear exactly what's being targeted"},
        {ch.lowSlider, "Low band -- boosts or cuts low frequencies"},
        {ch.midSlider, "Mid band -- boosts or cuts midrange frequencies"},
        {ch.highSlider, "High band -- boosts or cuts high frequencies"},
        {ch.airSlider, "Air+ -- blends in a compressed, isolated high-frequency layer"},
        {ch.cutRangeSlider, "Low/High cut -- filters everything outside this range"},
        {ch.airCharacterSwitch, "Air+ character -- Modern: airier"},
        {a.reverbOnButton, "Turn reverb on or off"},
        {a.reverbKnob, "Reverb -- adds room ambience"},
        {a.decayBox, "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type"},
        {a.reverbDuckingSlider, "Reverb ducking -- fades reverb down while you sing, swells back in the gaps"},
        {a.delayOnButton, "Turn delay on or off"},
        {a.delayKnob, "Delay -- adds a repeating echo"},
        {a.rateBox, "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change"},
        {a.stereoButton, "Stereo -- repeats bounce left/right instead of centered"},
        {a.delayDuckingSlider, "Delay ducking -- fades delay down while you sing, swells back in the gaps"},
        {a.cutRangeSlider, "High/Low cut -- filters the combined reverb+delay wet signal outside this range"},
        {t.intensityKnob, "Intensity -- how strong the selected preset's own character is (drive/resonance/width)"},
        {t.dryWetKnob, "Dry/Wet -- how much of the processed signal blends with the original vocal"},
        {t.firstModeButton, "Pre atmosphere -- Power processes before reverb/delay"},
        {t.secondModeButton, "Post atmosphere -- Power processes after reverb/delay"},
        {m.intensityKnob, "Intensity -- how strong the selected preset's own character is (detune/depth)"},
        {m.dryWetKnob, "Dry/Wet -- how much of the processed signal blends with the original vocal (see Blend/Bus"},
        {m.firstModeButton, "Blend -- Dry/Wet crossfades between the original vocal and the effect"},
        {m.secondModeButton, "Bus Mix -- the vocal stays untouched"},
        {p.retuneKnob, "How quickly detected pitch snaps to the target note"},
        {p.correctionKnob, "How much of the detected pitch error gets corrected"},
        {p.keyBox, "Pitcher's target key"},
        {p.scaleBox, "Pitcher's target scale"},
    };
    for (const auto& row : rows)
    {
        // centreOf gives the control's centre in board coordinates, which is what the window's
        // mouse move expects.
        window.move (board.centreOf (row.control));
        EXPECT_TRUE (hover.shown.startsWith (row.startsWith)) << row.startsWith << " / " << hover.shown;
        // The test expects no control at this point, so the hover text must be empty before the
        // next row starts; a stale text from the previous control would fail here.
        window.move ({845.0f, 515.0f});
        EXPECT_EQ (hover.shown, "");
    }
    // The tooltips are separate, shorter strings from the hover texts; for example, the listen
    // tooltip reads "de-esser frequency band" where its hover text does not.
    EXPECT_EQ (c.listenButton.getTooltip(), "Listen -- solos the isolated de-esser frequency band");
    EXPECT_EQ (a.stereoButton.getTooltip(), "Stereo -- spreads delay repeats across left/right instead of centered");
}

namespace
{
// The colour at the middle of a linear slider's thumb, which the look-and-feel fills solid.
juce::uint32 thumbColour (const juce::Image& image, juce::Component& board, juce::Slider& slider)
{
    // The slider's top-left corner in board coordinates, so a position measured inside the slider
    // can index the board-wide image.
    const auto origin = board.getLocalPoint (&slider, juce::Point<int>());
    // getPositionOfValue gives the thumb's pixel offset along the slider's own axis, rounded here
    // to the nearest pixel; for a vertical slider at board (2, 32), 30 wide, with the thumb at
    // 100, the sample is (17, 132).
    const int pos = (int)std::lround (slider.getPositionOfValue (slider.getValue()));
    if (slider.isVertical())
        return uitest::argb (image, origin.x + slider.getWidth() / 2, origin.y + pos);
    return uitest::argb (image, origin.x + pos, origin.y + slider.getHeight() / 2);
}

// A point on a button's face beside its text.
juce::uint32 faceColour (const juce::Image& image, juce::Component& board, juce::Component& button)
{
    // Four pixels in from the button's left edge at half its height; a 13-pixel-high button at (2,
    // 0) is sampled at (6, 6).
    const auto origin = board.getLocalPoint (&button, juce::Point<int>());
    return uitest::argb (image, origin.x + 4, origin.y + button.getHeight() / 2);
}
} // namespace

// The module colours of theme 9, drawn; every other theme uses its own accent and button colour,
// and a theme change switches between them.
TEST_F (PanelTest, ThemeNineGivesEachPanelItsModuleColour)
{
    // Value 1 selects the texture panel's second mode before the board is built, so its second
    // button shows on, which the check on the second mode button relies on.
    paneltest::setFromOutside (tree, "power_post_atmosphere", 1.0f);
    // Theme 9 is chosen before the board exists, so the knobs take their module colours as they
    // are built.
    uitest::ScopedTheme poppo (9);
    PanelBoard board (tree, midi, hover);
    // lookAndFeel is declared after board, so it is destroyed first; the board must drop it at the
    // end of the test before that happens.
    MivoraLookAndFeel lookAndFeel;
    board.setLookAndFeel (&lookAndFeel);
    // Turned on without notification so no parameter is written; the first mode button's face is
    // then drawn in the on colour that the check compares.
    board.motion.firstModeButton.setToggleState (true, juce::dontSendNotification);

    // The theme is read on each call, so the same checks serve both theme 9 and theme 2 after the
    // switch.
    const auto check = [&] (bool themeNine)
    {
        const auto& theme = getTheme (getCurrentThemeIndex());
        const auto image = uitest::paint (board);
        const auto accent = theme.accent.getARGB();
        // A thumb is filled solid, so an exact ARGB match is required, unlike the button faces,
        // which only need to be close.
        EXPECT_EQ (thumbColour (image, board, board.control.gateSlider), themeNine ? 0xFFA7E00Bu : accent);
        EXPECT_EQ (thumbColour (image, board, board.character.lowSlider), themeNine ? 0xFF25B0E9u : accent);
        EXPECT_EQ (thumbColour (image, board, board.character.airSlider), themeNine ? 0xFF25B0E9u : accent);
        // The reverb ducking thumb keeps the accent under both themes.
        EXPECT_EQ (thumbColour (image, board, board.atmosphere.reverbDuckingSlider), accent) << "no module colour";

        const struct
        {
            juce::Slider& knob;
            juce::uint32 colour;
        } knobs[] = {
            {board.control.compressorKnob.slider, 0xFFA7E00B}, {board.control.deesserKnob.slider, 0xFFA7E00B},
            {board.atmosphere.reverbKnob.slider, 0xFFEE1489},  {board.atmosphere.delayKnob.slider, 0xFFEE1489},
            {board.texture.intensityKnob.slider, 0xFFCC823D},  {board.texture.dryWetKnob.slider, 0xFFCC823D},
            {board.motion.intensityKnob.slider, 0xFF9B5DE5},   {board.motion.dryWetKnob.slider, 0xFF9B5DE5},
        };
        // Without a colour of its own a knob is drawn in the theme's accent.
        for (const auto& k : knobs)
            if (themeNine)
                EXPECT_EQ (k.knob.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), k.colour);
            else
                EXPECT_FALSE (k.knob.isColourSpecified (juce::Slider::rotarySliderFillColourId));
        // The retune knob never gets a fill colour of its own under either theme.
        EXPECT_FALSE (board.pitcher.retuneKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));

        // The gate button, turned on below, uses the theme's on colour under both themes, not a
        // module colour.
        EXPECT_TRUE (uitest::closeTo (faceColour (image, board, board.control.gateButton), theme.buttonOn.getARGB()));
        // Under theme 2 the reverb and delay On switches are compared with one fixed colour rather
        // than with the theme's on colour.
        EXPECT_TRUE (uitest::closeTo (faceColour (image, board, board.atmosphere.reverbOnButton),
                                      themeNine ? 0xFFEE1489u : 0xFF1D9E75u));
        EXPECT_TRUE (uitest::closeTo (faceColour (image, board, board.atmosphere.delayOnButton),
                                      themeNine ? 0xFFEE1489u : 0xFF1D9E75u));
        // Only the first button of a pair takes the module colour; the second keeps the theme's.
        EXPECT_TRUE (uitest::closeTo (faceColour (image, board, board.motion.firstModeButton),
                                      themeNine ? 0xFF9B5DE5u : theme.buttonOn.getARGB()));
        // The texture panel's second mode button is on because of the parameter set at the top,
        // and keeps the theme's on colour even under theme 9.
        EXPECT_TRUE (
            uitest::closeTo (faceColour (image, board, board.texture.secondModeButton), theme.buttonOn.getARGB()));
    };

    // Set on, so the gate and AI buttons show the on colour; the "On" switches are on by default.
    board.control.gateButton.setToggleState (true, juce::dontSendNotification);
    {
        // Each trace labels failures with the theme being checked.
        SCOPED_TRACE ("theme 9");
        check (true);
    }
    // Choosing the theme alone is not enough: applyThemeColours must follow, so the look-and-feel
    // picks up theme 2 and the knobs lose their module colours before the second check.
    uitest::ScopedTheme::choose (2);
    lookAndFeel.applyThemeColours();
    {
        SCOPED_TRACE ("theme 2");
        check (false);
    }
    // Detached here so the board does not outlive its look-and-feel while still using it.
    board.setLookAndFeel (nullptr);
}
