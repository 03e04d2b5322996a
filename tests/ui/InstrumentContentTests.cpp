/*
 * Tests the instrument panel built on a StageRig's parameter tree and MIDI. It checks the captions
 * of the three algorithm-dependent knobs, the exact layout at roomy and cramped sizes, and the
 * algorithm selector with its wrapping arrows. It also checks that the selector ignores automation
 * once built, the left- and right-click behaviour of the two bypass buttons, knob reset through
 * the right-click popup, and the hover texts collected by HelpLine. Each test gets its own rig,
 * help line and panel.
 */
#include <gtest/gtest.h>

#include "ui/StageTestRig.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/views/InstrumentContent.h"

namespace
{
using Rect = juce::Rectangle<int>;

struct InstrumentContentTest : ::testing::Test
{
    stagetest::StageRig rig;
    stagetest::HelpLine help;
    // Declared after rig and help, so both exist when the panel is built, and the panel is
    // destroyed before them.
    std::unique_ptr<InstrumentContent> content = std::make_unique<InstrumentContent> (help, rig.tree(), rig.midi());

    // The captions of the three algorithm-dependent knobs, in order from left to right.
    juce::StringArray captions() const
    {
        return {content->firstKnob.label.getText(), content->secondKnob.label.getText(),
                content->thirdKnob.label.getText()};
    }
    // Compared below against whole indices such as 4.0 and 8.0.
    float algorithm() { return rig.param ("instrument_reverb_algorithm"); }
};

} // namespace

TEST_F (InstrumentContentTest, CaptionsFollowTheAlgorithm)
{
    const struct
    {
        int algorithm;
        const char *first, *second, *third;
    } cases[] = {
        {-1, "HP", "LP", "Drift"},       {0, "HP", "LP", "Drift"},        {1, "HP", "LP", "Drift"},
        {2, "HP", "LP", "Drift"},        {3, "HP", "LP", "Dwell"},        {4, "HP", "Pitch", "Amount"},
        {5, "HP", "LP", "Diffusion"},    {6, "HP", "LP", "Length"},       {7, "HP", "LP", "RiseTime"},
        {8, "Sample", "Noise", "Drift"}, {9, "Sample", "Noise", "Drift"},
    };
    for (const auto& c : cases)
    {
        content->updateParamCaptions (c.algorithm);
        EXPECT_EQ (captions(), juce::StringArray ({c.first, c.second, c.third})) << c.algorithm;
    }
    // Decay and mix keep fixed captions whatever algorithm was set.
    EXPECT_EQ (content->decayKnob.label.getText(), "Decay");
    EXPECT_EQ (content->mixKnob.label.getText(), "Mix");
}

TEST_F (InstrumentContentTest, Layout)
{
    const struct
    {
        int width, height;
        juce::Component* control;
        Rect bounds;
    } cases[] = {
        // A roomy size, and the smallest that gives every control its full size.
        {436, 190, &content->eqButton, {4, 4, 132, 32}},
        {436, 190, &content->preampButton, {4, 44, 132, 32}},
        {436, 190, &content->previousButton, {4, 86, 22, 22}},
        {436, 190, &content->algorithmBox, {30, 86, 80, 22}},
        {436, 190, &content->nextButton, {114, 86, 22, 22}},
        {436, 190, &content->decayKnob, {158, 8, 131, 83}},
        {436, 190, &content->mixKnob, {297, 8, 131, 83}},
        {436, 190, &content->firstKnob, {158, 99, 84, 83}},
        {436, 190, &content->secondKnob, {250, 99, 84, 83}},
        {436, 190, &content->thirdKnob, {342, 99, 86, 83}},
        {150, 112, &content->algorithmBox, {30, 86, 80, 22}},
        {150, 112, &content->decayKnob, {158, 8, 0, 44}},
        // Too small: sizes run out from the bottom and the right, never below zero.
        {60, 50, &content->eqButton, {4, 4, 52, 32}},
        {60, 50, &content->preampButton, {4, 44, 52, 2}},
        {60, 50, &content->nextButton, {34, 46, 22, 0}},
        {60, 50, &content->algorithmBox, {30, 46, 0, 0}},
        {60, 50, &content->thirdKnob, {68, 29, 0, 13}},
        {20, 6, &content->previousButton, {4, 4, 12, 0}},
        {20, 6, &content->nextButton, {16, 4, 0, 0}},
    };
    // Each case resizes the same panel, so a layout must not depend on the size before it.
    for (const auto& c : cases)
    {
        content->setSize (c.width, c.height);
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.width << " x " << c.height << " " << c.control->getName();
    }
}

TEST_F (InstrumentContentTest, SelectorWritesTheAlgorithmAndArrowsWrap)
{
    EXPECT_EQ (content->algorithmBox.getText(), "Room");
    // The synchronous notification writes the parameter before the next line reads it.
    content->algorithmBox.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (algorithm(), 4.0f);
    EXPECT_EQ (captions(), juce::StringArray ({"HP", "Pitch", "Amount"}));

    content->stepAlgorithm (-1);
    EXPECT_EQ (content->algorithmBox.getText(), "Spring");
    content->algorithmBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    // One step back from index 0 wraps to the last entry, Lofi (8); one step forward from there
    // wraps back to Room (0).
    content->previousButton.onClick();
    EXPECT_EQ (content->algorithmBox.getText(), "Lofi");
    EXPECT_EQ (algorithm(), 8.0f);
    EXPECT_EQ (captions(), juce::StringArray ({"Sample", "Noise", "Drift"}));
    content->nextButton.onClick();
    EXPECT_EQ (content->algorithmBox.getText(), "Room");
    EXPECT_EQ (algorithm(), 0.0f);
    EXPECT_EQ (content->previousButton.getTooltip(), "Previous algorithm");
    EXPECT_EQ (content->nextButton.getTooltip(), "Next algorithm");

    // Nothing selected counts as index -1: ">" gives the first entry, "<" wraps from -2.
    content->algorithmBox.setSelectedItemIndex (-1, juce::dontSendNotification);
    // With nothing selected, +1 lands on index 0. -1 lands on -2, which wraps over nine entries to
    // 7, Swell.
    content->stepAlgorithm (+1);
    EXPECT_EQ (content->algorithmBox.getText(), "Room");
    content->algorithmBox.setSelectedItemIndex (-1, juce::dontSendNotification);
    content->stepAlgorithm (-1);
    EXPECT_EQ (content->algorithmBox.getText(), "Swell");

    // The selector shows what it found when built and its own choices, not later automation.
    rig.setParam ("instrument_reverb_algorithm", 6.0f);
    // Time for the change to arrive if the selector followed it; neither the box nor the third
    // caption moves to algorithm 6.
    uitest::runMessageLoop (30);
    EXPECT_EQ (content->algorithmBox.getText(), "Swell");
    EXPECT_EQ (content->thirdKnob.label.getText(), "RiseTime");
    // A new panel reads the parameter when built, so it shows Bloom (6) and that algorithm's
    // captions.
    content = std::make_unique<InstrumentContent> (help, rig.tree(), rig.midi());
    EXPECT_EQ (content->algorithmBox.getText(), "Bloom");
    EXPECT_EQ (captions(), juce::StringArray ({"HP", "LP", "Length"}));
}

TEST_F (InstrumentContentTest, BypassButtonsToggleOnTheLeftAndOpenOnTheRight)
{
    UI_NEEDS_DISPLAY();
    content->setSize (436, 190);
    uitest::TestWindow window (*content, 436, 190);
    int opened = 0;
    // Counts opens, so one right click can be shown to call this exactly once.
    content->eqButton.onRightClick = [&] { ++opened; };
    const bool before = rig.param ("instrument_eq_active") > 0.5f;
    EXPECT_EQ (content->eqButton.getToggleState(), before);

    // (60, 20) lies inside the EQ button at 4..136 x 4..36; (60, 60) below lies inside the preamp
    // button at y 44..76.
    window.click ({60, 20});
    EXPECT_NE (rig.param ("instrument_eq_active") > 0.5f, before);
    window.click ({60, 20}, juce::ModifierKeys::rightButtonModifier);
    // The right click opens the EQ but leaves the bypass state where the left click put it.
    EXPECT_NE (rig.param ("instrument_eq_active") > 0.5f, before) << "a right click does not toggle";
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr) << "the bypass buttons have no right-click menu";

    const bool preamp = rig.param ("instrument_preamp_active") > 0.5f;
    window.click ({60, 60});
    EXPECT_NE (rig.param ("instrument_preamp_active") > 0.5f, preamp);
}

TEST_F (InstrumentContentTest, KnobsResetToTheirDefaultsAndLearnOnlyMidi)
{
    UI_NEEDS_DISPLAY();
    content->setSize (436, 190);
    uitest::TestWindow window (*content, 436, 190);
    const struct
    {
        RotaryKnob& knob;
        const char* paramID;
        float reset;
    } cases[] = {
        {content->decayKnob, "instrument_reverb_decay", 50.0f},
        {content->mixKnob, "instrument_reverb_mix", 20.0f},
        {content->firstKnob, "instrument_reverb_param1", 50.0f},
        {content->secondKnob, "instrument_reverb_param2", 50.0f},
        {content->thirdKnob, "instrument_reverb_param3", 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramID);
        rig.setParam (c.paramID, 83.0f);
        // A value set on the tree reaches the slider through the message loop, so the test waits
        // before checking 83.
        uitest::runMessageLoopUntil ([&] { return c.knob.slider.getValue() == 83.0; });
        EXPECT_DOUBLE_EQ (c.knob.slider.getValue(), 83.0);
        // Right-clicks the knob's centre, where a left press would grab it, to show the popup
        // opens without moving the value.
        window.click (c.knob.getBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
        uitest::runMessageLoopUntil ([&] { return uitest::findOpenRightClickPopup() != nullptr; });
        auto* popup = uitest::findOpenRightClickPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_TRUE (popup->showMidi);
        EXPECT_FALSE (popup->showHotkey);
        EXPECT_FLOAT_EQ (rig.param (c.paramID), 83.0f) << "the right button does not move the knob";
        popup->resetButton.triggerClick();
        // Reset moves the parameter to its own default: 50 for most knobs and 20 for the mix.
        uitest::runMessageLoopUntil ([&] { return rig.param (c.paramID) == c.reset; });
        EXPECT_FLOAT_EQ (rig.param (c.paramID), c.reset);
    }
}

TEST_F (InstrumentContentTest, HoverTexts)
{
    UI_NEEDS_DISPLAY();
    content->setSize (436, 190);
    uitest::TestWindow window (*content, 436, 190);
    // Moving over each centre in turn adds one text to help.shown, so the expected list follows
    // this order; the third knob's text does not depend on the algorithm.
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&content->eqButton, &content->preampButton, &content->algorithmBox,
                                                 &content->decayKnob, &content->mixKnob, &content->thirdKnob})
        window.move (c->getBounds().getCentre().toFloat());
    const std::vector<juce::String> expected{
        "Instrument EQ -- left-click to bypass, right-click to open (bands and presets)",
        "Instrument Preamp -- left-click to bypass, right-click to open (amp-sim Gain/Bass/Mid/Treble/Level)",
        "Instrument reverb algorithm -- Room, Hall, Plate, Spring, Shimmer, Cloud, Bloom, Swell, or Lofi",
        "Reverb decay time",
        "Instrument reverb -- wet/dry mix",
        "Meaning changes per algorithm -- see the knob's own label",
    };
    EXPECT_EQ (help.shown, expected);
}
