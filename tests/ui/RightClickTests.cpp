/*
 * Tests the right-click popup, the RightClickReset that opens it from a control, and the
 * desktop-window helpers. A RightClickPopupContent shows RESET, plus a MIDI section and a hotkey
 * section when its engine is given and a parameter id is set; the tests check its size and layout,
 * its binding labels and what its buttons do to the engines. RightClickReset tests send real right
 * presses and clicks through a uitest::TestWindow and check that the attached parameter stays put,
 * that RESET runs its callback and closes the popup, that hotkey learn hands focus back, and that
 * the popup closes when its owner goes. The last two tests cover DesktopWindowCloser,
 * launchCallOutFor and showMenuFor.
 */
#include <gtest/gtest.h>

#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RotaryKnob.h"

namespace
{
// A processor with a real parameter tree of two parameters and nothing else.
struct SmallProcessor final : uitest::TreeOnlyProcessor
{
    // Two parameters: a float gain from 0 to 1 starting at 0.5, and a bool mute starting off.
    SmallProcessor()
        : uitest::TreeOnlyProcessor (
              {std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"gain", 1}, "Gain", 0.0f, 1.0f, 0.5f),
               std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"mute", 1}, "Mute", false)})
    {
    }

    // Reads the tree's raw atomic value, the value a write from any source ends up in.
    float gain() const { return tree.getRawParameterValue ("gain")->load(); }
};

struct RightClickTest : ::testing::Test
{
    test::CleanUserFolder clean;
    SmallProcessor processor;
    MidiLearnEngine midi;
    HotkeyLearnEngine hotkeys;

    // Arms learning for gain, then sends one CC 7 message on channel 1 through processMidi so that
    // the engine binds it.
    void learnController7()
    {
        midi.startLearningParameter ("gain");
        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
        midi.processMidi (buffer, processor.tree);
    }
};
} // namespace

// RESET alone gives a height of 40, and each section adds 56: 40 + 56 = 96 with one engine and 152
// with both. A section needs its engine and a non-empty parameter id, so the case with both
// engines and no id stays at 40. The 159 px width is 175 less an 8 px margin on each side.
TEST_F (RightClickTest, PopupHasOneTwoOrThreeSections)
{
    const struct
    {
        bool withMidi, withHotkeys;
        const char* paramID;
        int height;
    } cases[] = {
        {false, false, "", 40},    {false, false, "gain", 40}, {true, true, "", 40},
        {true, false, "gain", 96}, {false, true, "gain", 96},  {true, true, "gain", 152},
    };
    for (const auto& c : cases)
    {
        RightClickPopupContent content ({}, c.withMidi ? &midi : nullptr, c.withHotkeys ? &hotkeys : nullptr,
                                        c.paramID);
        SCOPED_TRACE (juce::String ((int)c.withMidi) + juce::String ((int)c.withHotkeys) + c.paramID);
        EXPECT_EQ (content.getWidth(), 175);
        EXPECT_EQ (content.getHeight(), c.height);
        EXPECT_EQ (content.resetButton.getButtonText(), "RESET");
        EXPECT_EQ (content.resetButton.findColour (juce::TextButton::textColourOffId).getARGB(), 0xFFFF0000u);
        EXPECT_EQ (content.resetButton.getBounds(), juce::Rectangle<int> (8, 8, 159, 26));
        // With only one section, MIDI or hotkey, it takes the same slots: the label at y 42 and
        // the button at y 58.
        if (c.withMidi && !c.withHotkeys && c.height > 40)
        {
            EXPECT_EQ (content.midiLabel.getBounds(), juce::Rectangle<int> (8, 42, 159, 16));
            EXPECT_EQ (content.midiButton.getBounds(), juce::Rectangle<int> (8, 58, 159, 26));
        }
        if (!c.withMidi && c.withHotkeys && c.height > 40)
        {
            EXPECT_EQ (content.hotkeyButton.getBounds(), juce::Rectangle<int> (8, 58, 159, 26));
        }
    }
}

// Theme 3 fixes the textDim colour expected on an unbound label.
TEST_F (RightClickTest, SectionsShowTheBindingsAndOfferToLearnOrRemove)
{
    uitest::ScopedTheme theme (3);
    {
        RightClickPopupContent unbound ({}, &midi, &hotkeys, "gain");
        EXPECT_EQ (unbound.midiLabel.getText(), "Not bound");
        EXPECT_EQ (unbound.midiButton.getButtonText(), "MIDI Learn");
        EXPECT_EQ (unbound.hotkeyLabel.getText(), "Not bound");
        EXPECT_EQ (unbound.hotkeyButton.getButtonText(), "Hotkey Learn");
        EXPECT_EQ (unbound.midiLabel.findColour (juce::Label::textColourId), getTheme (3).textDim);
        // With both sections, the hotkey section sits 50 px below the MIDI one: label at 92,
        // button at 108.
        EXPECT_EQ (unbound.hotkeyLabel.getBounds(), juce::Rectangle<int> (8, 92, 159, 16));
        EXPECT_EQ (unbound.hotkeyButton.getBounds(), juce::Rectangle<int> (8, 108, 159, 26));

        // The buttons' onClick handlers are called directly, so learning starts with no window or
        // display.
        unbound.midiButton.onClick();
        EXPECT_TRUE (midi.isLearning());
        unbound.hotkeyButton.onClick();
        EXPECT_TRUE (hotkeys.isLearning());
        EXPECT_TRUE (unbound.startedHotkeyLearn());
    }

    // This CC completes the MIDI learn started above, and the handled ctrl+A key press completes
    // the hotkey learn, so both engines now hold a binding for gain.
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.processMidi (buffer, processor.tree);
    EXPECT_TRUE (hotkeys.handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'), processor.tree));

    // A new popup reads the bindings when it is built, so it shows both bindings and offers to
    // remove them.
    RightClickPopupContent bound ({}, &midi, &hotkeys, "gain");
    EXPECT_EQ (bound.midiLabel.getText(), "CC 7 (Ch 1)");
    EXPECT_EQ (bound.midiButton.getButtonText(), "Remove MIDI Learn");
    EXPECT_TRUE (bound.hotkeyLabel.getText().startsWith ("Key: ")) << bound.hotkeyLabel.getText();
    EXPECT_EQ (bound.hotkeyButton.getButtonText(), "Remove Hotkey");

    // Clicking the buttons now removes the bindings; startedHotkeyLearn stays false because this
    // click removed a binding and learned nothing.
    bound.midiButton.onClick();
    bound.hotkeyButton.onClick();
    EXPECT_EQ (midi.describeParameterBinding ("gain"), "");
    EXPECT_EQ (hotkeys.describeParameterBinding ("gain"), "");
    EXPECT_FALSE (bound.startedHotkeyLearn());
}

TEST_F (RightClickTest, RightPressOnAnAttachedSliderLeavesItsParameter)
{
    UI_NEEDS_DISPLAY();
    RotaryKnob knob ("Gain", false);
    // A linear slider jumps to the click point on a press: the case the framework gets wrong.
    RightClickSlider menuSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The knob is shown as a whole component, so its right press goes through the knob's own child
    // slider; the linear slider is shown on its own.
    juce::Slider* const sliders[] = {&knob.slider, &menuSlider};
    const char* const names[] = {"knob", "linear slider"};

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (names[i]);
        auto& slider = *sliders[i];
        juce::Component& shown = i == 0 ? static_cast<juce::Component&> (knob) : slider;
        // Set before the attachment is made, so both the slider and the parameter start at 0.5.
        processor.tree.getParameter ("gain")->setValueNotifyingHost (0.5f);
        juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.tree, "gain", slider);
        int resets = 0;
        RightClickReset menu (
            slider, [&] { ++resets; }, &midi, &hotkeys, "gain");
        // Among other things, this turns off the slider's double-click return to default; RESET in
        // the menu takes its place.
        RightClickReset::keepSliderClicksForMenu (slider);
        EXPECT_FALSE (slider.isDoubleClickReturnEnabled());
        uitest::TestWindow window (shown, 200, 80);

        // Far to the right of the value, then dragged further.
        window.press ({190, 30}, juce::ModifierKeys::rightButtonModifier);
        // The right button stays down through the drag, so a slider that acted on the press or the
        // drag would move gain away from 0.5.
        window.drag ({195, 10}, juce::ModifierKeys::rightButtonModifier);
        window.release ({195, 10});
        uitest::runMessageLoop (40);
        EXPECT_FLOAT_EQ (processor.gain(), 0.5f);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

        // The popup opened, in the look-and-feel of the window the control sits in.
        auto* box = menu.getOpenCallOut();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isOnDesktop());
        EXPECT_EQ (&box->getLookAndFeel(), &window.lookAndFeel);
        // 152 because both engines and a parameter id are given, so both sections are shown.
        EXPECT_EQ (menu.getOpenContent()->getHeight(), 152);
        menu.closePopup();

        // A double-click does not reset the value either: RESET in the menu does that.
        window.doubleClick ({20, 30});
        uitest::runMessageLoop (20);
        EXPECT_EQ (resets, 0);
        EXPECT_EQ (menu.getOpenCallOut(), nullptr) << "left clicks open nothing";
    }
}

TEST_F (RightClickTest, ResetRunsAndThePopupCloses)
{
    UI_NEEDS_DISPLAY();
    juce::TextButton button ("MUTE");
    int resets = 0;
    // Without engines or a parameter id the popup holds RESET alone, hence the height of 40 below.
    RightClickReset menu (button, [&] { ++resets; });
    uitest::TestWindow window (button, 80, 30);

    // On some platforms ctrl plus a left click counts as a right click; this checks that
    // RightClickReset does not open on it.
    window.click ({40, 15}, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (menu.getOpenCallOut(), nullptr) << "a ctrl-left click is not a right click";

    window.click ({40, 15}, juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (menu.getOpenContent(), nullptr);
    EXPECT_EQ (menu.getOpenContent()->getHeight(), 40);
    menu.getOpenContent()->resetButton.triggerClick();
    // The reset and the close can finish after triggerClick returns, so the loop runs until both
    // are seen.
    uitest::runMessageLoopUntil ([&] { return resets == 1 && menu.getOpenCallOut() == nullptr; });
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (menu.getOpenCallOut(), nullptr);
}

TEST_F (RightClickTest, HotkeyLearnGivesTheKeyboardBackToTheEditor)
{
    UI_NEEDS_DISPLAY();
    // The gain of focus is recorded when it happens: the virtual display's one input focus
    // may be taken by another test's window a moment later.
    struct Editor : juce::Component
    {
        Editor() { setWantsKeyboardFocus (true); }
        void focusGained (FocusChangeType) override { ++gains; }
        int gains = 0;
    } editor;
    juce::TextButton bypass ("Bypass");
    editor.addAndMakeVisible (bypass);
    bypass.setBounds (0, 0, 80, 30);
    RightClickReset menu (bypass, {}, &midi, &hotkeys, "mute");
    // When a hotkey learn starts from the popup, focus goes to this editor so that it receives the
    // key to learn.
    menu.setFocusReturnTarget (&editor);
    uitest::TestWindow window (editor, 200, 100);

    bool returned = false;
    // A window of a test running beside this one may take the display's focus in between.
    for (int attempt = 0; attempt < 3 && !returned; ++attempt)
    {
        window.click ({40, 15}, juce::ModifierKeys::rightButtonModifier);
        ASSERT_NE (menu.getOpenContent(), nullptr);
        uitest::runMessageLoop (30);
        // Cleared after the popup has opened, so only a gain of focus caused by the hotkey learn
        // counts.
        editor.gains = 0;
        menu.getOpenContent()->hotkeyButton.triggerClick();
        uitest::runMessageLoopUntil (
            [&] { return hotkeys.isLearning() && menu.getOpenCallOut() == nullptr && editor.gains > 0; }, 1000);
        EXPECT_TRUE (hotkeys.isLearning());
        EXPECT_EQ (menu.getOpenCallOut(), nullptr);
        returned = editor.gains > 0;
    }
    EXPECT_TRUE (returned);
}

TEST_F (RightClickTest, AnOpenPopupClosesWithItsOwner)
{
    UI_NEEDS_DISPLAY();
    juce::TextButton button ("MUTE");
    auto menu = std::make_unique<RightClickReset> (
        button, [] {}, &midi, &hotkeys, "mute");
    uitest::TestWindow window (button, 80, 30);
    window.click ({40, 15}, juce::ModifierKeys::rightButtonModifier);
    // The SafePointer becomes null as soon as the box is deleted, which is how the checks below
    // see when it goes.
    juce::Component::SafePointer<juce::CallOutBox> box (menu->getOpenCallOut());
    ASSERT_NE (box, nullptr);

    // Destroying the RightClickReset must delete its popup at once; the check below runs with no
    // message loop in between.
    menu.reset();
    EXPECT_EQ (box, nullptr) << "closed at once, before the engines it refers to can go";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    uitest::runMessageLoop (50); // the late modal callback finds nothing to do
}

TEST (DesktopWindows, CloserClosesWhatItsOwnerOpened)
{
    UI_NEEDS_DISPLAY();
    DesktopWindowCloser closer;
    // A bare desktop window registered with true; closeAll is then expected to delete it, as the
    // check on safePanel shows.
    auto* panel = new juce::Component();
    panel->setSize (50, 50);
    panel->addToDesktop (0);
    closer.add (*panel, true);
    juce::Component::SafePointer<juce::Component> safePanel (panel);

    juce::TextButton owner ("owner");
    uitest::TestWindow window (owner, 80, 30);
    auto content = std::make_unique<juce::Label> ("", "inside");
    content->setSize (100, 40);
    // launchCallOutFor registers the box with the closer, so it holds two windows: the panel and
    // the box.
    juce::Component::SafePointer<juce::CallOutBox> box (&launchCallOutFor (std::move (content), owner, closer));
    EXPECT_EQ (&box->getLookAndFeel(), &window.lookAndFeel);
    EXPECT_EQ (closer.getNumOpen(), 2);

    // The panel goes at once; the box is only hidden and taken out of its modal state, and is
    // deleted later while the message loop runs.
    closer.closeAll();
    EXPECT_EQ (safePanel, nullptr);
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isVisible());
    EXPECT_FALSE (box->isCurrentlyModal());
    uitest::runMessageLoopUntil ([&] { return box == nullptr; });
    EXPECT_EQ (box, nullptr) << "deleted by the framework once out of its modal state";
}

TEST (DesktopWindows, MenusTakeTheOwnersLookAndAnswerOnlyWhileItLives)
{
    UI_NEEDS_DISPLAY();
    auto owner = std::make_unique<juce::TextButton> ("Themes");
    uitest::TestWindow window (*owner, 80, 30);
    juce::PopupMenu menu;
    menu.addItem (1, "Spotlight Gold");
    int answers = 0;
    // The callback counts the menu's answers; none should come, because the owner is gone before
    // the menu is dismissed.
    showMenuFor (menu, *owner, [&] (int) { ++answers; });
    uitest::runMessageLoop (50);

    bool ours = false;
    // Looks for any visible desktop window other than the test window that draws with
    // MivoraLookAndFeel, which can only be the menu.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &window && c->isVisible())
            ours = ours || dynamic_cast<MivoraLookAndFeel*> (&c->getLookAndFeel()) != nullptr;
    EXPECT_TRUE (ours) << "the menu window draws with our look-and-feel";

    // The owner is removed and deleted before the menu is dismissed, so the dismissal's result
    // reaches a callback whose owner no longer exists.
    window.removeAllChildren();
    owner.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::runMessageLoop (100);
    EXPECT_EQ (answers, 0);
}
