/*
 * Tests the pad options panel against a StageRig that supplies the soundboard, MIDI and hotkey
 * engines, with showPad binding the fixture's panel to one pad. Layout and text tests read the
 * panel directly. Behaviour tests call button callbacks and check the soundboard and bindings, and
 * they also check that a panel with no pad changes nothing. Popup tests wrap a heap-allocated
 * panel in ShownPanel, a modal CallOutBox over a small window, and run the message loop until a
 * button closes it. The last test runs fitCallOutContent for a short and a tall screen.
 */
#include <gtest/gtest.h>

#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"
#include "ui/StageTestRig.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/SoundboardPadOptionsPanel.h"

namespace
{
using Rect = juce::Rectangle<int>;

struct PadOptionsTest : ::testing::Test
{
    stagetest::StageRig rig;
    SoundboardPadOptionsPanel panel;

    // The title is 1-based, so index 2 shows "Pad 3". The engine pointers come from the rig, so
    // the panel's controls write straight to the engines the test checks.
    void showPad (int index)
    {
        panel.setPad (index, "Pad " + juce::String (index + 1), &rig.soundboard(), &rig.midi(), &rig.hotkeys());
    }
};

// Searches direct children only and returns the first TextButton whose text matches, or nullptr;
// it finds the warning's Cancel and Continue buttons.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The panel in a modal call-out from a window, as the stage shows it. The box is our own:
// one launched by the framework closes itself when another program's window (a test
// running beside this one) takes the display's focus.
struct ShownPanel
{
    explicit ShownPanel (std::unique_ptr<SoundboardPadOptionsPanel> content)
        : owned (std::move (content)), panel (owned.get())
    {
        owner.setSize (60, 40);
        // The box points at the owner's screen bounds and has no parent component, so it goes on
        // the desktop. It shows the panel by reference, so owned must outlive it.
        box = std::make_unique<juce::CallOutBox> (*owned, owner.getScreenBounds(), nullptr);
        // Uses the test window's look-and-feel, which is cleared again before the box is
        // destroyed.
        box->setLookAndFeel (&window.lookAndFeel);
        box->setVisible (true);
        // Modal, taking focus, with no callback and without deleting itself on dismissal, because
        // the box unique_ptr owns it.
        box->enterModalState (true, nullptr, false);
        uitest::runMessageLoop (30);
    }
    ~ShownPanel()
    {
        // A button may already have ended the modal state; exitModalState is only called when the
        // box is still modal.
        if (box->isCurrentlyModal (false))
            box->exitModalState (0);
        box->setLookAndFeel (nullptr);
        // The box is destroyed before the panel it displays, then the loop runs to flush pending
        // messages.
        box.reset();
        owned.reset();
        uitest::runMessageLoop (30);
    }
    // Open means both visible and still modal; losing either counts as closed.
    bool isOpen() const { return box->isVisible() && box->isCurrentlyModal (false); }

    juce::Component owner;
    // Built from owner, so owner must stay declared before it.
    uitest::TestWindow window{owner, 60, 40};
    std::unique_ptr<SoundboardPadOptionsPanel> owned;
    // Initialised from owned in the constructor, so it must stay declared after owned; it turns
    // null if the panel is deleted.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> panel;
    std::unique_ptr<juce::CallOutBox> box;
};
} // namespace

TEST_F (PadOptionsTest, RowsFillTheFixedSize)
{
    EXPECT_EQ (panel.getWidth(), 240);
    EXPECT_EQ (panel.getHeight(), 792);
    // Rows stack from y 12 with 12 px side margins (12 + 216 + 12 = 240). Mode buttons are 26
    // high, 30 apart, so button 6 sits at 60 + 6 * 30 = 240, and retrigger button 3 at 298 + 3 *
    // 30 = 388.
    const struct
    {
        juce::Component* control;
        Rect bounds;
    } rows[] = {
        {&panel.titleLabel, {12, 12, 216, 24}},          {&panel.playbackHeading, {12, 44, 216, 16}},
        {panel.modeButtons[0], {12, 60, 216, 26}},       {panel.modeButtons[6], {12, 240, 216, 26}},
        {&panel.retriggerHeading, {12, 282, 216, 16}},   {panel.retriggerButtons[0], {12, 298, 216, 26}},
        {panel.retriggerButtons[3], {12, 388, 216, 26}}, {&panel.retriggerHint, {12, 418, 216, 28}},
        {&panel.volumeHeading, {12, 458, 216, 16}},      {&panel.volumeSlider, {12, 474, 216, 28}},
        {&panel.midiHeading, {12, 514, 216, 16}},        {&panel.midiBindingLabel, {12, 530, 216, 18}},
        {&panel.learnMidiButton, {12, 548, 216, 26}},    {&panel.clearMidiButton, {12, 578, 216, 26}},
        {&panel.hotkeyHeading, {12, 616, 216, 16}},      {&panel.hotkeyBindingLabel, {12, 632, 216, 18}},
        {&panel.learnHotkeyButton, {12, 650, 216, 26}},  {&panel.clearHotkeyButton, {12, 680, 216, 26}},
        {&panel.clearPadButton, {12, 718, 216, 28}},     {&panel.doneButton, {12, 752, 216, 28}},
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.control->getBounds(), row.bounds) << row.control->getName();
    // Done ends at 752 + 28 = 780, the full 792 less the 12 px bottom margin.
    EXPECT_EQ (panel.doneButton.getBottom(), 792 - 12) << "the rows add up to the inner height";

    // Shorter than its rows: the last ones get what is left, never a negative height.
    panel.setSize (240, 300);
    EXPECT_EQ (panel.retriggerHint.getBounds(), Rect (12, 288, 216, 0));
    EXPECT_EQ (panel.doneButton.getHeight(), 0);
}

TEST_F (PadOptionsTest, TextsAndTheThemeFromTheStart)
{
    for (int themeIndex : {7, 3}) // the light Mocha panel and a dark one
    {
        uitest::ScopedTheme scoped (themeIndex);
        const auto& theme = getTheme (themeIndex);
        // Built after the theme is set, so its colours must come from construction, not from a
        // later theme change.
        SoundboardPadOptionsPanel fresh;
        // Readable on the light and dark panels before any theme change.
        EXPECT_EQ (fresh.titleLabel.findColour (juce::Label::textColourId), theme.text);
        EXPECT_EQ (fresh.midiHeading.findColour (juce::Label::textColourId), theme.textSecondary);
        EXPECT_EQ (fresh.hotkeyBindingLabel.findColour (juce::Label::textColourId), theme.textDim);
        // x 4 lies in the left margin, so the pixel there is plain panel background.
        EXPECT_EQ (uitest::paint (fresh).getPixelAt (4, 400), theme.panel);
    }

    juce::StringArray modes, behaviours;
    for (auto* b : panel.modeButtons)
        modes.add (b->getButtonText());
    for (auto* b : panel.retriggerButtons)
        behaviours.add (b->getButtonText());
    EXPECT_EQ (modes,
               juce::StringArray ({"ONE SHOT", "HOLD", "LOOP", "TOGGLE", "RETRIGGER", "CONTINUE", "PLAY/PAUSE"}));
    EXPECT_EQ (behaviours, juce::StringArray ({"Restart", "Overlap", "Ignore While Playing", "Queue"}));
    EXPECT_EQ (panel.retriggerHeading.getText(), "RETRIGGER BEHAVIOR");
    EXPECT_EQ (panel.retriggerHint.getText(),
               "Overlap: new voice per trigger (up to 8 at once). Queue: one at a time, up to 8 pending.");
    EXPECT_EQ (panel.learnMidiButton.getTooltip(),
               "Click, then send a Note On from your MIDI controller -- that note becomes this pad's trigger");
    EXPECT_EQ (panel.learnHotkeyButton.getTooltip(), "Click, then press a key -- that key becomes this pad's trigger");
    EXPECT_EQ (panel.volumeSlider.getMinimum(), -12.0);
    EXPECT_EQ (panel.volumeSlider.getMaximum(), 12.0);
    // Range of ±12 dB, shown with one decimal and a dB suffix.
    EXPECT_EQ (panel.volumeSlider.getTextFromValue (-12.0), "-12.0dB");
}

TEST_F (PadOptionsTest, ShowsThePadAndEnablesRetriggerOnlyInItsMode)
{
    rig.soundboard().loadPadFile (2, rig.kick);
    rig.soundboard().setPadGain (2, -4.5f);
    rig.soundboard().setPadRetrigger (2, RetriggerBehaviour::overlap);
    rig.learnNote (2, 60);
    rig.learnKey (2, 'A');

    // Each mode is written to the soundboard before showPad, so setPad must read it back. Only the
    // retrigger mode enables the retrigger section.
    for (int mode = 0; mode < PadPlaybackMode::count; ++mode)
    {
        rig.soundboard().setPadMode (2, mode);
        showPad (2);
        SCOPED_TRACE (mode);
        for (int i = 0; i < PadPlaybackMode::count; ++i)
            EXPECT_EQ (panel.modeButtons[i]->getToggleState(), i == mode);
        const bool enabled = mode == PadPlaybackMode::retrigger;
        EXPECT_EQ (panel.retriggerHeading.isEnabled(), enabled);
        EXPECT_EQ (panel.retriggerHint.isEnabled(), enabled);
        for (auto* b : panel.retriggerButtons)
            EXPECT_EQ (b->isEnabled(), enabled);
    }
    // The last mode shown in the loop is not retrigger, yet the disabled buttons still show the
    // overlap behaviour set above.
    EXPECT_TRUE (panel.retriggerButtons[RetriggerBehaviour::overlap]->getToggleState());
    EXPECT_FALSE (panel.retriggerButtons[RetriggerBehaviour::restart]->getToggleState());
    EXPECT_EQ (panel.volumeSlider.getValue(), -4.5);
    EXPECT_EQ (panel.titleLabel.getText(), "Pad 3");
    EXPECT_EQ (panel.midiBindingLabel.getText(), rig.midi().describePadBinding (2));
    EXPECT_TRUE (panel.midiBindingLabel.getText().contains ("60"));
    EXPECT_EQ (panel.hotkeyBindingLabel.getText(), "Key: A") << "the engine's text, with its prefix once";

    // Pad 7 has nothing set, so it shows the defaults: first mode, 0 dB, and both bindings Not
    // bound.
    showPad (7);
    EXPECT_EQ (panel.midiBindingLabel.getText(), "Not bound");
    EXPECT_EQ (panel.hotkeyBindingLabel.getText(), "Not bound");
    EXPECT_TRUE (panel.modeButtons[0]->getToggleState());
    EXPECT_EQ (panel.volumeSlider.getValue(), 0.0);

    // A mode chosen here enables the section at once.
    rig.soundboard().setPadMode (7, PadPlaybackMode::toggle);
    showPad (7);
    EXPECT_FALSE (panel.retriggerButtons[3]->isEnabled());
    // triggerClick posts the click, so the loop runs until the new mode reaches the soundboard.
    panel.modeButtons[PadPlaybackMode::retrigger]->triggerClick();
    uitest::runMessageLoopUntil ([&] { return rig.soundboard().getPadMode (7) == PadPlaybackMode::retrigger; });
    EXPECT_EQ (rig.soundboard().getPadMode (7), PadPlaybackMode::retrigger);
    EXPECT_TRUE (panel.retriggerButtons[3]->isEnabled());
    EXPECT_TRUE (panel.modeButtons[PadPlaybackMode::retrigger]->getToggleState());
    EXPECT_FALSE (panel.modeButtons[PadPlaybackMode::toggle]->getToggleState());
}

TEST_F (PadOptionsTest, ControlsWriteThePadAndTheBindings)
{
    rig.soundboard().loadPadFile (4, rig.kick);
    rig.learnNote (4, 62);
    rig.learnKey (4, 'B');
    rig.soundboard().setPadMode (4, PadPlaybackMode::retrigger);
    showPad (4);

    // onClick is called directly, so each write is synchronous and can be checked at once.
    panel.retriggerButtons[RetriggerBehaviour::queue]->onClick();
    EXPECT_EQ (rig.soundboard().getPadRetrigger (4), RetriggerBehaviour::queue);
    panel.modeButtons[PadPlaybackMode::loop]->onClick();
    EXPECT_EQ (rig.soundboard().getPadMode (4), PadPlaybackMode::loop);
    // Leaving retrigger mode disables the retrigger section again.
    EXPECT_FALSE (panel.retriggerButtons[0]->isEnabled());

    // Synchronous notification, so the slider's listener writes the gain before the check.
    panel.volumeSlider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.soundboard().getPadGain (4), -12.0f);
    EXPECT_EQ (panel.volumeSlider.getTextFromValue (panel.volumeSlider.getValue()), "-12.0dB");

    panel.clearMidiButton.onClick();
    EXPECT_EQ (panel.midiBindingLabel.getText(), "Not bound");
    // The MIDI engine describes an unbound pad as an empty string, while the panel shows Not
    // bound.
    EXPECT_EQ (rig.midi().describePadBinding (4), "");
    panel.learnMidiButton.onClick();
    EXPECT_EQ (panel.midiBindingLabel.getText(), "Waiting for a MIDI note...");
    EXPECT_TRUE (rig.midi().isLearning());

    panel.clearHotkeyButton.onClick();
    EXPECT_EQ (panel.hotkeyBindingLabel.getText(), "Not bound");
    EXPECT_EQ (rig.hotkeys().describePadBinding (4), "");
    EXPECT_TRUE (rig.hotkeys().getBindingsFile().loadFileAsString().isNotEmpty()) << "saved at once";

    // Without a pad every action does nothing.
    SoundboardPadOptionsPanel unset;
    unset.modeButtons[PadPlaybackMode::hold]->onClick();
    unset.volumeSlider.setValue (6.0, juce::sendNotificationSync);
    unset.learnMidiButton.onClick();
    unset.clearPadButton.onClick();
    unset.learnHotkeyButton.onClick();
    // setPad never ran, so the binding label keeps its empty initial text.
    EXPECT_EQ (unset.midiBindingLabel.getText(), "");
    EXPECT_FALSE (rig.hotkeys().isLearning());
    // Pad 0 is still one-shot, so the Hold click on the unset panel reached no soundboard.
    EXPECT_EQ (rig.soundboard().getPadMode (0), PadPlaybackMode::oneShot);
}

TEST_F (PadOptionsTest, DoneAndClearPadCloseThePopup)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (1, rig.kick);
    rig.soundboard().setPadMode (1, PadPlaybackMode::loop);
    rig.learnNote (1, 64);
    rig.learnKey (1, 'C');

    {
        auto content = std::make_unique<SoundboardPadOptionsPanel>();
        content->setPad (1, "Pad 2: Kick 01", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
        // The panel is moved into ShownPanel and is reached only through shown.panel from here on.
        ShownPanel shown (std::move (content));
        ASSERT_TRUE (shown.isOpen());
        shown.panel->doneButton.triggerClick();
        // Done closes the popup asynchronously, so the loop runs until the box is neither visible
        // nor modal.
        uitest::runMessageLoopUntil ([&] { return !shown.isOpen(); });
        EXPECT_FALSE (shown.isOpen());
        EXPECT_TRUE (rig.soundboard().isPadLoaded (1));
        EXPECT_EQ (rig.soundboard().getPadMode (1), PadPlaybackMode::loop);
    }
    {
        auto content = std::make_unique<SoundboardPadOptionsPanel>();
        content->setPad (1, "Pad 2: Kick 01", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
        ShownPanel shown (std::move (content));
        shown.panel->clearPadButton.triggerClick();
        uitest::runMessageLoopUntil ([&] { return !shown.isOpen(); });
        EXPECT_FALSE (shown.isOpen());
        // Clear Pad unloads the sound and resets the mode to one-shot before closing.
        EXPECT_FALSE (rig.soundboard().isPadLoaded (1));
        EXPECT_EQ (rig.soundboard().getPadMode (1), PadPlaybackMode::oneShot);
    }
    // The bindings outlive the sound; they trigger nothing until a file is loaded again.
    EXPECT_NE (rig.midi().describePadBinding (1), "");
    EXPECT_EQ (rig.hotkeys().describePadBinding (1), "Key: C");
    juce::MidiBuffer note;
    // Note 64 on channel 1 is the note learned for pad 1 above.
    note.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 0);
    // Two blocks are rendered with the note; with no file loaded, the pad does not start playing.
    rig.renderBlocks (2, note);
    EXPECT_FALSE (rig.soundboard().isPadPlaying (1));
    rig.soundboard().loadPadFile (1, rig.kick);
    rig.renderBlocks (2, note);
    EXPECT_TRUE (rig.soundboard().isPadPlaying (1));
}

TEST_F (PadOptionsTest, LearnHotkeyArmsClosesAndHandsTheKeyboardBack)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (0, rig.kick);
    auto content = std::make_unique<SoundboardPadOptionsPanel>();
    content->setPad (0, "Pad 1: Kick 01", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
    // Counts calls to onHotkeyLearnStarted, which is expected to fire exactly once.
    int handedBack = 0;
    content->onHotkeyLearnStarted = [&] { ++handedBack; };
    ShownPanel shown (std::move (content));

    shown.panel->learnHotkeyButton.triggerClick();
    // Three conditions are awaited together: learning armed, the callback called once, and the
    // popup closed.
    uitest::runMessageLoopUntil ([&] { return rig.hotkeys().isLearning() && handedBack == 1 && !shown.isOpen(); });
    EXPECT_TRUE (rig.hotkeys().isLearning());
    EXPECT_EQ (handedBack, 1);
    EXPECT_FALSE (shown.isOpen()) << "the next key press must reach the editor";
}

TEST_F (PadOptionsTest, HoldPadsWarnBeforeLearningAHotkey)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (5, rig.kick);
    rig.soundboard().setPadMode (5, PadPlaybackMode::hold);
    auto content = std::make_unique<SoundboardPadOptionsPanel>();
    content->setPad (5, "Pad 6: Kick 01", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
    // The warning opens centred over the window of the view that owns the panel (the editor's).
    MivoraLookAndFeel editorLook;
    juce::Component editorStandIn;
    editorStandIn.setLookAndFeel (&editorLook);
    // An 800 x 500 desktop component at (200, 150). The warning's centre must match its centre
    // within 1 px on each axis.
    editorStandIn.setBounds (200, 150, 800, 500);
    editorStandIn.addToDesktop (0);
    editorStandIn.setVisible (true);
    juce::Component viewInside;
    viewInside.setBounds (10, 10, 100, 100);
    editorStandIn.addAndMakeVisible (viewInside);
    // The dialog owner is a child view. The warning is centred on that view's top-level component,
    // not on the 100 x 100 view itself.
    content->setDialogOwner (viewInside);
    ShownPanel shown (std::move (content));

    shown.panel->learnHotkeyButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return shown.panel->getHoldWarning() != nullptr; });
    auto* warning = shown.panel->getHoldWarning();
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getName(), "Hotkey + Hold Mode");
    EXPECT_LE (std::abs (warning->getScreenBounds().getCentreX() - editorStandIn.getScreenBounds().getCentreX()), 1);
    EXPECT_LE (std::abs (warning->getScreenBounds().getCentreY() - editorStandIn.getScreenBounds().getCentreY()), 1);
    EXPECT_TRUE (warning->isCurrentlyModal());
    EXPECT_TRUE (dynamic_cast<MivoraLookAndFeel*> (&warning->getLookAndFeel()) != nullptr);
    ASSERT_NE (findButton (*warning, "Cancel"), nullptr);
    // Cancel closes the warning but keeps the popup open, and no learning is armed.
    findButton (*warning, "Cancel")->triggerClick();
    uitest::runMessageLoopUntil ([&] { return shown.panel->getHoldWarning() == nullptr; });
    EXPECT_EQ (shown.panel->getHoldWarning(), nullptr);
    EXPECT_TRUE (shown.isOpen());
    EXPECT_FALSE (rig.hotkeys().isLearning());

    // A second attempt: this time Continue arms learning and closes the popup.
    shown.panel->learnHotkeyButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return shown.panel->getHoldWarning() != nullptr; });
    ASSERT_NE (shown.panel->getHoldWarning(), nullptr);
    findButton (*shown.panel->getHoldWarning(), "Continue")->triggerClick();
    uitest::runMessageLoopUntil ([&] { return rig.hotkeys().isLearning() && !shown.isOpen(); });
    EXPECT_TRUE (rig.hotkeys().isLearning());
    EXPECT_FALSE (shown.isOpen());
}

TEST_F (PadOptionsTest, AnOpenWarningClosesWithThePanelAndArmsNothing)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (5, rig.kick);
    rig.soundboard().setPadMode (5, PadPlaybackMode::hold);
    auto owned = std::make_unique<SoundboardPadOptionsPanel>();
    owned->setPad (5, "Pad 6: Kick 01", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
    // Shown in a plain window instead of a call-out, so the panel's lifetime is controlled only by
    // owned.
    uitest::TestWindow window (*owned, 240, 792);
    owned->learnHotkeyButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return owned->getHoldWarning() != nullptr; });
    juce::Component::SafePointer<juce::AlertWindow> warning (owned->getHoldWarning());
    ASSERT_NE (warning, nullptr);

    // Children are removed first, so the window holds no pointer to the panel when it is deleted.
    window.removeAllChildren();
    owned.reset();
    // Deleting the panel takes the warning with it at once and leaves no modal component.
    EXPECT_EQ (warning, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    uitest::runMessageLoop (50);
    // Even after the loop runs, the dismissed warning armed no learning.
    EXPECT_FALSE (rig.hotkeys().isLearning());
}

// On a 1366 x 768 laptop screen the panel (792 px tall) does not fit: it scrolls inside the call-out,
// which stays on the screen, and "Done" can be brought into view. On a taller screen nothing changes.
TEST_F (PadOptionsTest, StaysReachableOnASmallScreen)
{
    struct Case
    {
        int screenHeight;
        bool scrolls;
    };
    // The 768 screen is shorter than the 792 px panel and is expected to scroll; the 1080 screen
    // is taller and is not.
    for (const auto c : {Case{768, true}, Case{1080, false}})
    {
        juce::Component screen;
        screen.setBounds (0, 0, 1366, c.screenHeight);
        auto tall = std::make_unique<SoundboardPadOptionsPanel>();
        tall->setPad (0, "Pad 1", &rig.soundboard(), &rig.midi(), &rig.hotkeys());
        auto* raw = tall.get();
        // The test expects a Viewport only on the short screen; otherwise the dynamic_cast gives
        // null.
        auto content = fitCallOutContent (std::move (tall), screen.getLocalBounds());
        auto* viewport = dynamic_cast<juce::Viewport*> (content.get());
        ASSERT_EQ (viewport != nullptr, c.scrolls) << c.screenHeight;

        // The box points at a 40 x 40 area 60 px above the screen's bottom edge, with screen as
        // its parent, so it must place itself inside screen's bounds.
        juce::CallOutBox box (*content, {660, c.screenHeight - 60, 40, 40}, &screen);
        EXPECT_TRUE (screen.getLocalBounds().contains (box.getBounds())) << c.screenHeight;
        if (viewport != nullptr)
        {
            EXPECT_EQ (viewport->getViewedComponent(), raw);
            // Scrolls as far down as the panel's height allows; the viewport limits the position,
            // so the bottom rows come into view.
            viewport->setViewPosition (0, raw->getHeight());
        }
        // Done's area in box coordinates; adding the box's position gives it in screen
        // coordinates.
        const auto done = box.getLocalArea (&raw->doneButton, raw->doneButton.getLocalBounds());
        EXPECT_TRUE (box.getLocalBounds().contains (done)) << c.screenHeight;
        EXPECT_TRUE (screen.getLocalBounds().contains (done + box.getPosition())) << c.screenHeight;
    }
}
