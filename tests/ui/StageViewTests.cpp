/*
 * Tests StageView: its static helpers that name a pad and choose which dropped file to load, the
 * layout at full and small sizes, the painted fill, how tiles follow the SoundboardEngine, and the
 * mouse, file chooser, pad options and frame interactions. Each fixture test gets a StageRig (a
 * prepared processor with short WAV files in a fresh folder) and a HelpLine, and makeStage wires a
 * StageView to the rig's parameter tree and its soundboard, MIDI learn and hotkey engines. Changes
 * made straight on the engine reach the tiles only through the message loop, so tests poll with
 * runMessageLoopUntil before asserting. Playing flags and progress come from the audio side and
 * need renderBlocks first. Tests that open windows, dialogs or call-outs start with
 * UI_NEEDS_DISPLAY and close popups or remove the stage before the window goes.
 */
#include <gtest/gtest.h>

#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"
#include "ui/StageTestRig.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/views/StageView.h"

using uitest::argb;

namespace
{
using Rect = juce::Rectangle<int>;

// The size the main view gives the stage in the 1200 x 660 editor.
constexpr int stageWidth = 1176, stageHeight = 528;

// Members are destroyed in reverse order of declaration, and each test's stage is a local, so the
// stage is gone before help and rig; rig, declared first, is destroyed last.
struct StageViewTest : ::testing::Test
{
    stagetest::StageRig rig;
    stagetest::HelpLine help;

    std::unique_ptr<StageView> makeStage()
    {
        auto stage = std::make_unique<StageView> (rig.tree(), help, rig.soundboard(), rig.midi(), rig.hotkeys());
        // The Layout test's expected rectangles and the painting test's pixel coordinates are all
        // worked out for this 1176 x 528 size.
        stage->setSize (stageWidth, stageHeight);
        return stage;
    }
};

// Returns the first visible top-level desktop component of the given type, or nullptr; components
// still on the desktop but hidden are skipped.
template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)); c != nullptr && c->isVisible())
            return c;
    return nullptr;
}

// Depth-first search in child order that tests each child before its own descendants, so the
// shallowest match along the first branch wins; nullptr when none matches.
template <typename Type>
Type* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findInside<Type> (*child))
            return found;
    }
    return nullptr;
}

// Same depth-first search, matching a TextButton whose text equals the given text exactly; returns
// nullptr when no button matches.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

// Bounds are relative to the parent, so this is a window point only when the parent sits at the
// window's origin, as the stage does when it fills the test window.
juce::Point<float> centreOf (juce::Component& c)
{
    return c.getBounds().getCentre().toFloat();
}
} // namespace

// Only the text after the last forward slash counts, and only the suffix from its last dot is
// dropped: "Crash.Long.flac" keeps "Crash.Long", "v1.2" in a folder name is ignored, a leading-dot
// name such as ".wav" stays whole, and a name with no dot is returned unchanged.
TEST (StageViewNames, PadLabelIsTheFileNameWithoutItsExtension)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/me/Samples/Kick 01.wav", "Kick 01"},
        {"/home/me/Samples/Crash.Long.flac", "Crash.Long"},
        {"/home/me/Samples/.wav", ".wav"},
        {"/home/me/Samples/Applause", "Applause"},
        {"/home/me/v1.2/Applause", "Applause"},
        {"/home/me/v1.2/Air Horn.MP3", "Air Horn"},
        {"Snare.wav", "Snare"},
        {"C:\\Samples\\Kick.wav", "C:\\Samples\\Kick"}, // a backslash is part of a name here
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (StageView::getPadDisplayName (c.path), c.name) << c.path;
}

// The first entry that exists as a regular file with a supported audio ending wins; folders,
// missing files, empty and relative paths and non-audio files are passed over, and when none
// qualifies the result is an empty string.
TEST_F (StageViewTest, DropTakesTheFirstExistingAudioFile)
{
    const auto folder = rig.folder.getFullPathName();
    const auto kick = rig.kick.getFullPathName(), snare = rig.snare.getFullPathName();
    const auto missing = rig.folder.getChildFile ("gone.wav").getFullPathName();
    const auto notes = rig.notes.getFullPathName();
    // A folder whose name ends like an audio file, so the ending alone is shown not to be enough.
    const auto subfolder = rig.folder.getChildFile ("loops.wav");
    subfolder.createDirectory();
    const struct
    {
        juce::StringArray dropped;
        juce::String chosen;
    } cases[] = {
        {{kick}, kick},
        {{folder, kick}, kick},
        {{kick, snare}, kick},
        {{notes, snare}, snare}, // a text file dragged along does not hide the audio file
        {{subfolder.getFullPathName(), missing, snare}, snare},
        {{"", "relative.wav", kick}, kick},
        {{notes}, {}},
        {{folder, missing}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (StageView::choosePathToLoad (c.dropped), c.chosen) << c.dropped.joinIntoString (" | ");

    // A drop onto a tile loads the chosen file and relabels it; a file no reader takes changes nothing.
    auto stage = makeStage();
    // With notes.txt listed first, the drop still reaches the snare because the stage applies the
    // same choice as choosePathToLoad.
    stage->getPad (3).filesDropped ({notes, snare}, 5, 5);
    EXPECT_EQ (rig.soundboard().getPadFilePath (3), snare);
    EXPECT_EQ (stage->getPad (3).getDisplayName(), "Snare");
    // The ending is supported but no reader can open the content, so the load fails and pad 3
    // keeps its earlier file and label.
    const auto fake = rig.folder.getChildFile ("voice.m4a");
    fake.replaceWithText ("not a real m4a");
    stage->getPad (3).filesDropped ({fake.getFullPathName()}, 5, 5);
    EXPECT_EQ (rig.soundboard().getPadFilePath (3), snare);
    EXPECT_EQ (stage->getPad (3).getDisplayName(), "Snare");
}

TEST_F (StageViewTest, Layout)
{
    // At the main view's middle area, 1176 x 528: the pads in three columns of 149 over the
    // instrument frame, then the vocal effects, then the atmosphere and motion slots over the
    // Pitcher's.
    auto stage = makeStage();
    // Pad i sits in column i % 3 and row i / 3, with steps of 149 across and 64 down and 141 x 56
    // tiles, leaving 8-pixel gaps; pad 4 gives (171, 86), pad 11 gives (320, 214), whose bottom
    // edge at 270 lies above the instrument frame at 284.
    for (int i = 0; i < StageView::numPads; ++i)
        EXPECT_EQ (stage->getPad (i).getBounds(), Rect (22 + (i % 3) * 149, 22 + (i / 3) * 64, 141, 56)) << i;
    EXPECT_EQ (stage->instrumentFrame.getBounds(), Rect (18, 284, 448, 226));
    EXPECT_EQ (stage->vocalEffectsFrame.getBounds(), Rect (476, 16, 222, 496));
    EXPECT_EQ (stage->atmosphereSlot, Rect (706, 16, 223, 320));
    EXPECT_EQ (stage->motionSlot, Rect (937, 16, 223, 320));
    EXPECT_EQ (stage->pitcherSlot, Rect (706, 344, 454, 168));

    // Small sizes take from the frames first and never give a negative size.
    const struct
    {
        int width, height;
        Rect instrument, vocal, atmosphere, motion, pitcher;
    } cases[] = {
        {600,
         300,
         {18, 282, 218, 0},
         {246, 16, 107, 268},
         {361, 16, 107, 169},
         {476, 16, 108, 169},
         {361, 193, 223, 91}},
        {40, 40, {18, 22, 0, 0}, {22, 16, 0, 8}, {25, 16, 0, 0}, {25, 16, 0, 0}, {25, 22, 0, 2}},
        {0, 0, {18, 18, 0, 0}, {16, 16, 0, 0}, {16, 16, 0, 0}, {16, 16, 0, 0}, {16, 16, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // setSize calls resized at once when the size changes, so the slots and frame bounds can
        // be read straight after.
        stage->setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (stage->instrumentFrame.getBounds(), c.instrument);
        EXPECT_EQ (stage->vocalEffectsFrame.getBounds(), c.vocal);
        EXPECT_EQ (stage->atmosphereSlot, c.atmosphere);
        EXPECT_EQ (stage->motionSlot, c.motion);
        EXPECT_EQ (stage->pitcherSlot, c.pitcher);
        for (int i = 0; i < StageView::numPads; ++i)
            EXPECT_GE (stage->getPad (i).getWidth(), 0);
    }
}

TEST_F (StageViewTest, FixedFillAndThemedPads)
{
    rig.soundboard().loadPadFile (1, rig.kick);
    auto stage = makeStage();
    // The fill is the same fixed colour in every sampled theme, while the pad faces follow the
    // theme's track and panel colours.
    for (int themeIndex : {0, 3, 6, 9})
    {
        uitest::ScopedTheme scoped (themeIndex);
        const auto& theme = getTheme (themeIndex);
        SCOPED_TRACE (theme.name);
        const auto image = uitest::paint (*stage);
        EXPECT_EQ (argb (image, 5, 5), StageView::fillColour);
        // x 167 lies between pad 0's right edge at 163 and pad 1 at 171.
        EXPECT_EQ (argb (image, 167, 50), StageView::fillColour) << "between two pads";
        // y 80 lies between row 0's bottom at 78 and row 1 at 86.
        EXPECT_EQ (argb (image, 100, 80), StageView::fillColour) << "between two pad rows";
        // x 702 lies between the vocal effects frame's right edge at 698 and the atmosphere slot
        // at 706.
        EXPECT_EQ (argb (image, 702, 200), StageView::fillColour) << "between the columns";
        // (32, 32) is 10 pixels into pad 0, which is empty; (181, 32) is 10 pixels into pad 1,
        // which has the kick loaded.
        EXPECT_EQ (argb (image, 22 + 10, 22 + 10), theme.track.getARGB()) << "empty pad";
        EXPECT_EQ (argb (image, 171 + 10, 22 + 10), theme.panel.getARGB()) << "loaded pad";
    }
}

TEST_F (StageViewTest, PadsShowTheEngineWithinATick)
{
    rig.soundboard().loadPadFile (0, rig.kick);
    auto stage = makeStage();
    // The stage reads the engine's pads when it is built, so the label is there without running
    // the message loop.
    EXPECT_EQ (stage->getPad (0).getDisplayName(), "Kick 01") << "from the first frame";
    EXPECT_FALSE (stage->getPad (1).isLoaded());

    // A batch load and a clear made elsewhere (settings page, options panel).
    for (int i : {1, 2, 11})
        rig.soundboard().loadPadFile (i, rig.snare);
    rig.soundboard().clearPad (0);
    // Loads and clears made straight on the engine show on the tiles only after the message loop
    // has run, so the test waits for all four tiles before asserting.
    uitest::runMessageLoopUntil (
        [&]
        {
            return !stage->getPad (0).isLoaded() && stage->getPad (1).getDisplayName() == "Snare" &&
                   stage->getPad (2).getDisplayName() == "Snare" && stage->getPad (11).getDisplayName() == "Snare";
        });
    EXPECT_FALSE (stage->getPad (0).isLoaded());
    for (int i : {1, 2, 11})
        EXPECT_EQ (stage->getPad (i).getDisplayName(), "Snare") << i;

    // Playing and progress follow the audio thread's view.
    rig.soundboard().triggerPad (2);
    // 200 blocks of 64 samples are 12800 of the file's 88200, so the pad is still playing and, if
    // progress is the played share of the file, it is near 0.145, above the 0.1 waited for.
    rig.renderBlocks (200);
    uitest::runMessageLoopUntil ([&]
                                 { return stage->getPad (2).isPlaying() && stage->getPad (2).getProgress() > 0.1f; });
    EXPECT_TRUE (stage->getPad (2).isPlaying());
    // The tile shows the engine's own progress value, not a separate estimate.
    EXPECT_NEAR (stage->getPad (2).getProgress(), rig.soundboard().getPadProgress (2), 1.0e-6f);
    EXPECT_GT (stage->getPad (2).getProgress(), 0.1f);
    EXPECT_FALSE (stage->getPad (1).isPlaying());
}

TEST_F (StageViewTest, PressAndReleasePerMode)
{
    UI_NEEDS_DISPLAY();
    auto stage = makeStage();
    uitest::TestWindow window (*stage, stageWidth, stageHeight);
    const struct
    {
        int mode;
        bool playsAfterRelease;
    } cases[] = {
        {PadPlaybackMode::oneShot, true},   {PadPlaybackMode::hold, false},
        {PadPlaybackMode::loop, true},      {PadPlaybackMode::toggle, true},
        {PadPlaybackMode::retrigger, true}, {PadPlaybackMode::continuePlaying, true},
        {PadPlaybackMode::playPause, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (PadPlaybackMode::getLabel (c.mode));
        rig.soundboard().loadPadFile (4, rig.kick);
        rig.soundboard().setPadMode (4, c.mode);
        // Only a tile that shows its file loaded triggers on a press.
        ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return stage->getPad (4).isLoaded(); }));
        const auto at = centreOf (stage->getPad (4));
        // A press queues the trigger; the four blocks let the audio side start the pad before it
        // is checked.
        window.press (at);
        rig.renderBlocks (4);
        EXPECT_TRUE (rig.soundboard().isPadPlaying (4));
        // Hold is the only mode in the table that stops on release; the eight blocks give the
        // release time to take effect.
        window.release (at);
        rig.renderBlocks (8);
        EXPECT_EQ (rig.soundboard().isPadPlaying (4), c.playsAfterRelease);
        // Clearing and rendering two blocks leaves pad 4 idle before the next mode is loaded.
        rig.soundboard().clearPad (4);
        rig.renderBlocks (2);
    }

    // A right click neither triggers nor releases.
    rig.soundboard().loadPadFile (7, rig.kick);
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return stage->getPad (7).isLoaded(); }));
    window.click (centreOf (stage->getPad (7)), juce::ModifierKeys::rightButtonModifier);
    rig.renderBlocks (4);
    EXPECT_FALSE (rig.soundboard().isPadPlaying (7));
    // A right click on a loaded pad opens its options, which must be closed before the window
    // goes.
    stage->closePopups();
}

TEST_F (StageViewTest, AnEmptyPadOpensAChooserThatLoadsTheFile)
{
    UI_NEEDS_DISPLAY();
    auto stage = makeStage();
    uitest::TestWindow window (*stage, stageWidth, stageHeight);

    // A left click on an empty pad opens a chooser instead of playing; the title counts pads from
    // one, so pad 8 reads "Pad 9".
    window.click (centreOf (stage->getPad (8)));
    uitest::runMessageLoopUntil (
        [&] { return stage->getFileChooser() != nullptr && findOnDesktop<juce::FileChooserDialogBox>() != nullptr; });
    ASSERT_NE (stage->getFileChooser(), nullptr);
    auto* dialog = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Choose an audio file for Pad 9");
    EXPECT_FALSE (rig.soundboard().isPadPlaying (8));

    auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    // The browser is driven directly, to the rig's folder and the kick's file name, and then
    // confirmed with its Open button.
    browser->setRoot (rig.folder);
    browser->setFileName (rig.kick.getFileName());
    findButton (*dialog, "Open")->triggerClick();
    uitest::runMessageLoopUntil ([&] { return stage->getPad (8).getDisplayName() == "Kick 01"; });
    EXPECT_EQ (rig.soundboard().getPadFilePath (8), rig.kick.getFullPathName());
    EXPECT_EQ (stage->getPad (8).getDisplayName(), "Kick 01");

    // A cancelled chooser changes nothing; a new request replaces the old chooser.
    window.click (centreOf (stage->getPad (9)));
    uitest::runMessageLoopUntil ([&] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; });
    dialog = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Choose an audio file for Pad 10");
    findButton (*dialog, "Cancel")->triggerClick();
    uitest::runMessageLoopUntil ([&] { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; });
    EXPECT_FALSE (rig.soundboard().isPadLoaded (9));
    EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);

    // A chooser still open when the page goes closes with it and loads nothing.
    window.click (centreOf (stage->getPad (10)));
    uitest::runMessageLoopUntil ([&] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; });
    ASSERT_NE (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
    // The stage leaves the window before it is destroyed; destroying it must also dismiss its
    // chooser and leave no modal component behind.
    window.removeAllChildren();
    stage.reset();
    uitest::runMessageLoopUntil (
        [&]
        {
            return findOnDesktop<juce::FileChooserDialogBox>() == nullptr &&
                   juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        });
    EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (rig.soundboard().isPadLoaded (10));
}

TEST_F (StageViewTest, RightClickOpensThePadOptions)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (0, rig.kick);
    auto stage = makeStage();
    uitest::TestWindow window (*stage, stageWidth, stageHeight);

    // Pad 5 is empty, so its options title ends in "(empty)"; a loaded pad shows its number and
    // name, as pad 0 does below.
    window.click (centreOf (stage->getPad (5)), juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() != nullptr; });
    auto* options = stage->getOpenPadOptions();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->titleLabel.getText(), "Pad 6 (empty)");
    auto* box = options->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (&box->getLookAndFeel(), &window.lookAndFeel) << "drawn in our look, readable on light panels";
    EXPECT_FALSE (rig.soundboard().isPadPlaying (5));

    // RETRIGGER, then Queue, then Done: the engine keeps it, and the file has it once the processor goes.
    // At once: a call-out the framework launched closes itself once another program's window
    // (a test running beside this one) has the display's focus.
    options->modeButtons[PadPlaybackMode::retrigger]->onClick();
    options->retriggerButtons[RetriggerBehaviour::queue]->onClick();
    options->doneButton.onClick();
    uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() == nullptr; });
    EXPECT_EQ (stage->getOpenPadOptions(), nullptr);
    EXPECT_EQ (rig.soundboard().getPadMode (5), PadPlaybackMode::retrigger);
    EXPECT_EQ (rig.soundboard().getPadRetrigger (5), RetriggerBehaviour::queue);

    window.click (centreOf (stage->getPad (0)), juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() != nullptr; });
    ASSERT_NE (stage->getOpenPadOptions(), nullptr);
    EXPECT_EQ (stage->getOpenPadOptions()->titleLabel.getText(), "Pad 1: Kick 01");
    stage->closePopups();
    uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() == nullptr; });
    EXPECT_EQ (stage->getOpenPadOptions(), nullptr);

    // The UI goes first, then the stage, then the processor, which owns the engines the stage was
    // given; with the processor gone, the settings file holds an array with one entry per pad.
    window.removeAllChildren();
    stage.reset();
    rig.processor.reset();
    const auto saved = juce::JSON::parse (SoundboardEngine::getSettingsFile());
    ASSERT_TRUE (saved.isArray());
    EXPECT_EQ ((int)saved[5]["mode"], PadPlaybackMode::retrigger);
    EXPECT_EQ ((int)saved[5]["retrigger"], RetriggerBehaviour::queue);
}

TEST_F (StageViewTest, OpenPadOptionsCloseWithTheStage)
{
    UI_NEEDS_DISPLAY();
    rig.soundboard().loadPadFile (2, rig.kick);
    rig.soundboard().setPadMode (2, PadPlaybackMode::hold);
    auto stage = makeStage();
    uitest::TestWindow window (*stage, stageWidth, stageHeight);
    window.click (centreOf (stage->getPad (2)), juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() != nullptr; });
    // SafePointers become null when their components are deleted, which for the call-out happens
    // later, outside this test's control.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> options (stage->getOpenPadOptions());
    ASSERT_NE (options, nullptr);
    // Pad 2 is in Hold mode, so asking to learn a hotkey shows a warning instead of starting to
    // learn.
    options->learnHotkeyButton.triggerClick(); // the Hold warning
    uitest::runMessageLoopUntil ([&] { return options->getHoldWarning() != nullptr; });
    juce::Component::SafePointer<juce::AlertWindow> warning (options->getHoldWarning());
    ASSERT_NE (warning, nullptr);

    window.removeAllChildren();
    stage.reset();
    // The warning goes as soon as the stage does, while the options panel may only be hidden and
    // deleted later; either way no hotkey learning was started.
    EXPECT_EQ (warning, nullptr);
    EXPECT_TRUE (options == nullptr || !options->isShowing()) << "hidden at once, deleted by the framework";
    uitest::runMessageLoopUntil ([&] { return options == nullptr; });
    EXPECT_EQ (options, nullptr);
    EXPECT_FALSE (rig.hotkeys().isLearning());
}

TEST_F (StageViewTest, HotkeyLearnFromThePadOptionsHandsTheKeyboardBack)
{
    UI_NEEDS_DISPLAY();
    struct Editor : juce::Component
    {
        Editor() { setWantsKeyboardFocus (true); }
        void focusGained (FocusChangeType) override { ++gains; }
        int gains = 0;
    } editor;
    auto stage = makeStage();
    editor.addAndMakeVisible (*stage);
    // After the options close for hotkey learning, the stage hands keyboard focus to this target;
    // the editor counts each focus it gains.
    stage->setFocusReturnTarget (&editor);
    uitest::TestWindow window (editor, stageWidth, stageHeight);
    stage->setBounds (0, 0, stageWidth, stageHeight);

    bool returned = false;
    // A window of a test running beside this one may take the display's focus in between.
    for (int attempt = 0; attempt < 3 && !returned; ++attempt)
    {
        window.click (centreOf (stage->getPad (3)), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return stage->getOpenPadOptions() != nullptr; }));
        // Cleared after the options are open, so only a focus gained after the learn click counts.
        editor.gains = 0;
        stage->getOpenPadOptions()->learnHotkeyButton.triggerClick();
        uitest::runMessageLoopUntil ([&]
                                     { return rig.hotkeys().isLearning() && stage->getOpenPadOptions() == nullptr; });
        EXPECT_TRUE (rig.hotkeys().isLearning());
        EXPECT_EQ (stage->getOpenPadOptions(), nullptr);
        returned = editor.gains > 0;
    }
    EXPECT_TRUE (returned);
    window.removeAllChildren();
}

TEST_F (StageViewTest, FramesAndTheInstrumentPowerReset)
{
    UI_NEEDS_DISPLAY();
    auto stage = makeStage();
    uitest::TestWindow window (*stage, stageWidth, stageHeight);
    EXPECT_EQ (stage->vocalEffectsFrame.titleLabel.getText(), "Vocal Effects");
    EXPECT_EQ (stage->vocalEffectsFrame.kindLabel.getText(), "Macros");
    EXPECT_FALSE (stage->vocalEffectsFrame.bypassButton.isVisible());
    EXPECT_FALSE (stage->vocalEffectsFrame.gainKnob.isVisible());
    EXPECT_EQ (stage->instrumentFrame.titleLabel.getText(), "Instrument");
    EXPECT_EQ (stage->instrumentFrame.kindLabel.getText(), "Channel");
    EXPECT_FALSE (stage->instrumentFrame.presetSelector.isVisible());
    EXPECT_EQ (&stage->vocalEffectsFrame.getContent(), &stage->vocalEffectsContent);
    EXPECT_EQ (&stage->instrumentFrame.getContent(), &stage->instrumentContent);

    auto& volume = stage->instrumentFrame.gainKnob.slider;
    EXPECT_EQ (volume.getMinimum(), -12.0);
    EXPECT_EQ (volume.getMaximum(), 12.0);
    rig.setParam ("instrument_volume", -6.0f);
    uitest::runMessageLoopUntil ([&] { return volume.getValue() == -6.0; });
    EXPECT_DOUBLE_EQ (volume.getValue(), -6.0);

    auto& power = stage->instrumentFrame.bypassButton;
    ASSERT_TRUE (power.isShowing());
    rig.setParam ("instrument_on", 0.0f);
    uitest::runMessageLoopUntil ([&] { return !power.getToggleState(); });
    EXPECT_FALSE (power.getToggleState());
    // The power button sits inside the frame, so its window point comes from screen bounds minus
    // the window's screen position rather than from centreOf.
    const auto at = power.getScreenBounds().getCentre().toFloat() - window.getScreenPosition().toFloat();
    window.click (at, juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([] { return findOnDesktop<juce::CallOutBox>() != nullptr; });
    auto* popup = findOnDesktop<juce::CallOutBox>() != nullptr
                      ? findInside<RightClickPopupContent> (*findOnDesktop<juce::CallOutBox>())
                      : nullptr;
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->showMidi);
    EXPECT_TRUE (popup->showHotkey);
    EXPECT_EQ (rig.param ("instrument_on"), 0.0f) << "a right click does not switch it";
    // Records the parameter traffic the processor reports to a host; cleared before each later
    // action so only that action's traffic is compared.
    uitest::GestureHost host (*rig.processor);
    popup->resetButton.triggerClick();
    uitest::runMessageLoopUntil (
        [&]
        {
            return rig.param ("instrument_on") == 1.0f && power.getToggleState() &&
                   host.of (rig.tree(), "instrument_on") == "[v]";
        });
    EXPECT_EQ (rig.param ("instrument_on"), 1.0f) << "RESET turns the instrument on";
    EXPECT_TRUE (power.getToggleState());
    EXPECT_EQ (host.of (rig.tree(), "instrument_on"), "[v]") << "RESET reaches the host inside a gesture";

    host.clear();
    // A left click on the power button turns it back off after the reset had turned it on.
    window.click (at);
    uitest::runMessageLoopUntil (
        [&] { return rig.param ("instrument_on") == 0.0f && host.of (rig.tree(), "instrument_on") == "[v]"; });
    EXPECT_EQ (rig.param ("instrument_on"), 0.0f);
    EXPECT_EQ (host.of (rig.tree(), "instrument_on"), "[v]") << "a click is a gesture of its own";

    // The frame's own RESET of the volume knob goes through the binding too.
    host.clear();
    // The knob's reset popup belongs to the frame; the test checks that it too reaches the
    // parameter and the host.
    const auto knobAt = volume.getScreenBounds().getCentre().toFloat() - window.getScreenPosition().toFloat();
    window.click (knobAt, juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([] { return findOnDesktop<juce::CallOutBox>() != nullptr; });
    auto* box = findOnDesktop<juce::CallOutBox>();
    auto* volumePopup = box != nullptr ? findInside<RightClickPopupContent> (*box) : nullptr;
    ASSERT_NE (volumePopup, nullptr);
    volumePopup->resetButton.triggerClick();
    uitest::runMessageLoopUntil (
        [&] { return rig.param ("instrument_volume") == 0.0f && host.of (rig.tree(), "instrument_volume") == "[v]"; });
    EXPECT_EQ (rig.param ("instrument_volume"), 0.0f);
    EXPECT_EQ (host.of (rig.tree(), "instrument_volume"), "[v]");
}
