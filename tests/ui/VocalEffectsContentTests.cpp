/*
 * Checks VocalEffectsContent, which shows one row per effect: a toggle button over an amount
 * slider. A StageRig supplies the content's parameter tree, MIDI learn and hotkeys. The first test
 * sets sizes and compares the bounds directly. The other tests are guarded by UI_NEEDS_DISPLAY:
 * they put the content in a TestWindow, click, drag and move over it, and pump the message loop
 * until the parameters or controls catch up. Parameters are read and written by name through the
 * rig, and hover texts are read back from the HelpLine's shown list.
 */
#include <gtest/gtest.h>

#include "ui/StageTestRig.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/views/VocalEffectsContent.h"

using uitest::argb;

namespace
{
using Rect = juce::Rectangle<int>;

// Members are built in declaration order, so rig and help exist before content takes references to
// them. Each test gets a fresh fixture, and so fresh parameters.
struct VocalEffectsTest : ::testing::Test
{
    stagetest::StageRig rig;
    stagetest::HelpLine help;
    VocalEffectsContent content{help, rig.tree(), rig.midi(), rig.hotkeys()};
};

// Dismisses an open right-click popup by ending the modal state of the CallOutBox that holds it,
// then pumps the message loop so the box can go away. With a null popup it only pumps the loop.
void closePopup (RightClickPopupContent* popup)
{
    if (popup != nullptr)
        if (auto* box = popup->findParentComponentOfClass<juce::CallOutBox>())
            box->exitModalState (0);
    uitest::runMessageLoop (50);
}
} // namespace

TEST_F (VocalEffectsTest, RowsShareTheHeightAtAnySize)
{
    // Each case gives a content size and the heights it must produce. The row heights equal the
    // height divided by eight and rounded down (496 / 8 = 62, 47 / 8 = 5). With a 62-pixel row,
    // the inner 56 pixels hold a 42-pixel button, a 2-pixel gap and a 12-pixel slider at the
    // bottom.
    const struct
    {
        int width, height;
        int rowHeight, buttonHeight, sliderHeight;
    } cases[] = {
        {222, 496, 62, 42, 12},                       // the stage's frame in the 1200 x 660 editor
        {222, 480, 60, 40, 12}, {100, 100, 12, 0, 6}, // no room left for a gap or a button
        {100, 70, 8, 0, 2},     {100, 47, 5, 0, 0},   // rows under 6 pixels: everything collapses, nothing negative
        {6, 0, 0, 0, 0},
    };
    // Each row 4 pixels in from the sides, its button and slider 3 pixels inside it.
    for (const auto& c : cases)
    {
        content.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Rows keep 4 pixels on each side, clamped at zero, so the 6-pixel-wide case gives width 0
        // rather than -2.
        const int width = juce::jmax (0, c.width - 8);
        for (int k = 0; k < VocalEffectsContent::numEffects; ++k)
        {
            // Rows stack without gaps, so row k starts at k * rowHeight and its controls start 3
            // pixels lower. For rowHeight 62, row 1's button is at y 65.
            const int y = k * c.rowHeight + 3;
            // The row less 3 pixels at top and bottom, never below zero. The slider is pinned to
            // the bottom of this space, so at rowHeight 62 it sits at 3 + 56 - 12 = 47.
            const int inner = juce::jmax (0, c.rowHeight - 6);
            EXPECT_EQ (content.effectButtons[k]->getBounds(), Rect (4, y, width, c.buttonHeight));
            EXPECT_EQ (content.amountSliders[k]->getBounds(),
                       Rect (4, y + inner - c.sliderHeight, width, c.sliderHeight));
        }
    }
    // The first rows at the editor's size, in pixels.
    content.setSize (222, 496);
    // Spelled out: at width 222 the rows are 214 wide, and row 0's slider ends at 59, three pixels
    // above row 1 at 65.
    EXPECT_EQ (content.effectButtons[0]->getBounds(), Rect (4, 3, 214, 42));
    EXPECT_EQ (content.amountSliders[0]->getBounds(), Rect (4, 47, 214, 12));
    EXPECT_EQ (content.effectButtons[1]->getBounds(), Rect (4, 65, 214, 42));
}

TEST_F (VocalEffectsTest, TogglesAndSlidersFollowTheirParameters)
{
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (content, 222, 496);
    // Index 4 is the Chipmunk effect; its button text is checked before any click.
    auto& chipmunk = *content.effectButtons[4];
    EXPECT_EQ (chipmunk.getButtonText(), "Chipmunk");
    const auto centre = chipmunk.getBounds().getCentre().toFloat();

    window.click (centre);
    // The click reaches the parameter asynchronously, so the loop runs until the value flips
    // before it is asserted.
    uitest::runMessageLoopUntil ([&] { return rig.param ("stage_chipmunk_on") == 1.0f; });
    EXPECT_EQ (rig.param ("stage_chipmunk_on"), 1.0f);
    window.move ({2, 2}); // off the button, so its face is not highlighted
    auto image = uitest::paint (content);
    // Samples the face 6 pixels in from the left and 4 up from the bottom, a spot inside the
    // button, and expects the on colour while the toggle is set.
    EXPECT_EQ (argb (image, chipmunk.getX() + 6, chipmunk.getBottom() - 4), VocalEffectsContent::onColour);
    window.click (centre);
    uitest::runMessageLoopUntil ([&] { return rig.param ("stage_chipmunk_on") == 0.0f; });
    EXPECT_EQ (rig.param ("stage_chipmunk_on"), 0.0f);

    // A binding or the host moves the controls without a click.
    rig.setParam ("stage_spooky_on", 1.0f);
    // Both the toggle and the amount of row 5 (Spooky) are set from the rig. The wait below covers
    // both, since they reach the controls separately.
    rig.setParam ("stage_spooky_amount", 40.0f);
    uitest::runMessageLoopUntil (
        [&] { return content.effectButtons[5]->getToggleState() && content.amountSliders[5]->getValue() == 40.0; });
    EXPECT_TRUE (content.effectButtons[5]->getToggleState());
    EXPECT_DOUBLE_EQ (content.amountSliders[5]->getValue(), 40.0);

    // Dragging an amount slider writes its parameter.
    auto& amount = *content.amountSliders[0];
    // Pressing at the centre and dragging to the left edge pulls the Megaphone amount (row 0) far
    // down. Only a value below 5 is required, not an exact one.
    window.press (amount.getBounds().getCentre().toFloat());
    window.drag ({(float)amount.getX(), (float)amount.getBounds().getCentreY()});
    window.release ({(float)amount.getX(), (float)amount.getBounds().getCentreY()});
    EXPECT_LT (rig.param ("stage_megaphone_amount"), 5.0f);
}

TEST_F (VocalEffectsTest, RightClickMenusAndTheirResets)
{
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (content, 222, 496);
    // Telephone is row 1. The wait ends once the toggle shows on and the slider has left 100,
    // which the reset below shows is the amount's default.
    rig.setParam ("stage_telephone_on", 1.0f);
    rig.setParam ("stage_telephone_amount", 30.0f);
    uitest::runMessageLoopUntil (
        [&] { return content.effectButtons[1]->getToggleState() && content.amountSliders[1]->getValue() != 100.0; });
    auto& toggle = *content.effectButtons[1];
    auto& amount = *content.amountSliders[1];

    // A toggle offers both learn sections; a right click does not switch it.
    window.click (toggle.getBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
    auto* popup = uitest::findOpenRightClickPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->showMidi);
    EXPECT_TRUE (popup->showHotkey);
    // The parameter still reads 1 after the right click, so the right button opened the menu
    // without toggling the effect.
    EXPECT_EQ (rig.param ("stage_telephone_on"), 1.0f);
    // RESET is triggered from code. The wait covers both the parameter reaching 0 and the popup
    // closing.
    popup->resetButton.triggerClick();
    uitest::runMessageLoopUntil (
        [&] { return rig.param ("stage_telephone_on") == 0.0f && uitest::findOpenRightClickPopup() == nullptr; });
    EXPECT_EQ (rig.param ("stage_telephone_on"), 0.0f) << "RESET turns the effect off";
    EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr);

    // A slider offers MIDI learn only and never moves on the right button.
    const juce::Point<float> nearLeft ((float)amount.getX() + 2.0f, (float)amount.getBounds().getCentreY());
    // Two pixels in from the slider's left edge, a left click would move the value far down. An
    // unchanged 30 afterwards shows the right button left it alone.
    window.click (nearLeft, juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([&] { return uitest::findOpenRightClickPopup() != nullptr; });
    popup = uitest::findOpenRightClickPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->showMidi);
    EXPECT_FALSE (popup->showHotkey);
    EXPECT_FLOAT_EQ (rig.param ("stage_telephone_amount"), 30.0f);
    popup->resetButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return rig.param ("stage_telephone_amount") == 100.0f; });
    EXPECT_FLOAT_EQ (rig.param ("stage_telephone_amount"), 100.0f) << "RESET restores the default";
    // After the slider reset the test waits only for the value, not for the popup to close, so
    // whatever is still open is dismissed before the fixture goes.
    closePopup (uitest::findOpenRightClickPopup());
}

TEST_F (VocalEffectsTest, HoverTextsNameTheEffect)
{
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (content, 222, 496);
    window.move (content.effectButtons[7]->getBounds().getCentre().toFloat());
    window.move (content.amountSliders[7]->getBounds().getCentre().toFloat());
    // Hovering over the button and then the slider of row 7 should add one text each. This size
    // check keeps the indexing below in range.
    ASSERT_GE (help.shown.size(), 2u);
    EXPECT_EQ (help.shown[help.shown.size() - 2],
               "Female to Male -- pitches voice down (character effect, not full voice conversion)");
    EXPECT_EQ (help.shown.back(), "Female to Male amount -- wet/dry blend once toggled on");
}
