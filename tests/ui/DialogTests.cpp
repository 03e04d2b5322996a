/*
 * Drives the editor on a display through XTest mouse and key events, as a user would. SetUp puts
 * the editor on the desktop and waits until it shows; click raises the editor window until it is
 * topmost at the target's centre, then clicks there. Each test opens a save or export dialog, a
 * file chooser, a message box or a value box, types into it at once, and checks its focus, its
 * placement over the editor and the file or parameter value that results. Members build the clean
 * user folder and theme before the processor, and the window handle is kept for raising and
 * hit-testing.
 */
#include "ui/EditorTestSupport.h"

#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"
#include "ui/XInputDriver.h"

#include <functional>

// The save and export dialogs, the message boxes and the value boxes, opened with real clicks and
// typed into with real key events straight after opening, on a display of the test's own.
namespace
{
struct DialogTest : ::testing::Test
{
    void SetUp() override
    {
        // Without a display or XTest the whole test is skipped rather than failed.
        UI_NEEDS_DISPLAY();
        if (!x.isAvailable())
            GTEST_SKIP() << "no XTest on this display";
        open = std::make_unique<uitest::OpenEditor> (processor);
        open->putOnDesktop ({150, 120});
        // The native handle is turned into the window id the driver raises and tests against.
        window = (unsigned long)(juce::pointer_sized_uint)open->editor->getWindowHandle();
        ASSERT_TRUE (uitest::runMessageLoopUntil ([this] { return open->editor->isShowing(); }));
        // A further 200 ms of message loop before the first event.
        uitest::runMessageLoop (200);
    }

    // A real click on a control of the editor, once the editor is the window there.
    void click (juce::Component& target)
    {
        const auto at = target.getScreenBounds().getCentre();
        // Up to 50 tries of 40 ms each; the click goes ahead even if the editor never came out on
        // top.
        for (int attempt = 0; attempt < 50 && !x.isTopmostAt (window, at.x, at.y); ++attempt)
        {
            x.raise (window);
            uitest::runMessageLoop (40);
        }
        x.click (at.x, at.y);
    }

    // Opened centred over the editor: the framework keeps a window whole on the screen, so the
    // editor sits well inside it here.
    void expectCentredOverTheEditor (juce::Component& dialog)
    {
        const auto centre = dialog.getScreenBounds().getCentre();
        const auto editorCentre = open->editor->getScreenBounds().getCentre();
        // One pixel of slack allows for halving an odd width or height.
        EXPECT_LE (std::abs (centre.x - editorCentre.x), 1) << dialog.getScreenBounds().toString();
        EXPECT_LE (std::abs (centre.y - editorCentre.y), 1) << dialog.getScreenBounds().toString();
    }

    MainView& view() { return open->view(); }

    test::CleanUserFolder clean;
    uitest::ScopedTheme theme{0};
    uitest::XInputDriver x;
    MivoraAudioProcessor processor;
    std::unique_ptr<uitest::OpenEditor> open;
    unsigned long window = 0;
};

bool fileHolds (const juce::File& file, const juce::String& text)
{
    // A plain substring check on the whole file.
    return file.loadFileAsString().contains (text);
}
} // namespace

TEST_F (DialogTest, SaveMasterPresetTakesTheNameTypedRightAfterThePlus)
{
    auto& browser = view().presetBrowser;
    click (view().topBar.savePresetButton);
    ASSERT_TRUE (uitest::runMessageLoopUntil (
        [&] { return browser.getSaveDialog() != nullptr && browser.getSaveDialog()->isShowing(); }));
    auto& dialog = *browser.getSaveDialog();
    expectCentredOverTheEditor (dialog);
    auto* field = dialog.getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    // The proposed name is selected, so the first typed key replaces it.
    EXPECT_EQ (field->getHighlightedText(), "My Preset") << "the proposed name is selected";

    x.type ("Night Set 2");
    x.pressKey ("Return");
    // The dialog going away is the sign that Return saved; on failure the field's text is printed.
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return browser.getSaveDialog() == nullptr; })) << field->getText();
    EXPECT_EQ (browser.getSelectedPresetName(), "Night Set 2");
    // The name appears quoted in the saved presets file.
    EXPECT_TRUE (fileHolds (getMasterPresetsFile(), "\"Night Set 2\""));
    ASSERT_EQ (loadUserPresets().size(), 1u);
    EXPECT_EQ (loadUserPresets().front().name, "Night Set 2");
}

TEST_F (DialogTest, SaveInstrumentEqPresetTakesTheNameTypedRightAfterThePlus)
{
    // The stage toggle and its handler come first, then the instrument EQ view is shown.
    view().topBar.stageButton.setToggleState (true, juce::dontSendNotification);
    view().stageButtonClicked();
    view().showInstrumentEqView();
    auto& eq = view().instrumentEqView;
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return eq.isShowing(); }));
    uitest::runMessageLoop (100);

    click (eq.saveButton);
    ASSERT_TRUE (
        uitest::runMessageLoopUntil ([&] { return eq.getSaveDialog() != nullptr && eq.getSaveDialog()->isShowing(); }));
    auto& dialog = *eq.getSaveDialog();
    expectCentredOverTheEditor (dialog);
    EXPECT_TRUE (dialog.getTextEditor ("name")->hasKeyboardFocus (false));

    x.type ("Bright Strum");
    x.pressKey ("Return");
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return eq.getSaveDialog() == nullptr; }));
    EXPECT_TRUE (fileHolds (getInstrumentEqPresetsFile(), "\"Bright Strum\""));
    EXPECT_EQ (eq.presetBox.getText(), "Bright Strum");
}

TEST_F (DialogTest, ExportDialogTakesTheAuthorTypedRightAway)
{
    // A single user preset named Mine is saved and the library reloaded, so the browser can select
    // it.
    ASSERT_TRUE (saveUserPresets ({[]
                                   {
                                       MasterPreset mine;
                                       mine.name = "Mine";
                                       mine.isUser = true;
                                       return mine;
                                   }()}));
    processor.getMasterPresetLibrary().reload();
    auto& browser = view().presetBrowser;
    browser.selectMasterPreset ("Mine");
    browser.masterPresetMenuClosed (-2, {});
    ASSERT_TRUE (uitest::runMessageLoopUntil (
        [&] { return browser.getExportDialog() != nullptr && browser.getExportDialog()->isShowing(); }));
    auto& dialog = *browser.getExportDialog();
    expectCentredOverTheEditor (dialog);
    auto* field = dialog.getTextEditor ("author");
    EXPECT_TRUE (field->hasKeyboardFocus (false));

    x.type ("Ada");
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return field->getText() == "Ada"; })) << field->getText();
    // Escape cancels the export dialog.
    x.pressKey ("Escape");
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return browser.getExportDialog() == nullptr; }));
    EXPECT_EQ (browser.getPresetFileChooser(), nullptr) << "cancelled: no chooser";
}

// The export chooser opens over the editor with the proposed name's stem selected, so a name
// typed at once replaces it; with no Documents folder it starts at home, and Return saves there.
TEST_F (DialogTest, ExportChooserOpensOverTheEditorAndTakesATypedName)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Precondition: there is no Documents folder, so the chooser must start in the home folder.
    ASSERT_FALSE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).exists());
    ASSERT_TRUE (saveUserPresets ({[]
                                   {
                                       MasterPreset mine;
                                       mine.name = "Mine";
                                       mine.isUser = true;
                                       return mine;
                                   }()}));
    processor.getMasterPresetLibrary().reload();
    auto& browser = view().presetBrowser;
    browser.selectMasterPreset ("Mine");
    browser.masterPresetMenuClosed (-2, {});
    ASSERT_TRUE (uitest::runMessageLoopUntil (
        [&] { return browser.getExportDialog() != nullptr && browser.getExportDialog()->isShowing(); }));
    // Return accepts the export dialog, which leads on to the file chooser.
    x.pressKey ("Return");

    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (uitest::runMessageLoopUntil (
        [&]
        {
            // The chooser is looked for among the editor's children, the last match kept.
            for (auto* child : open->editor->getChildren())
                if (auto* found = dynamic_cast<juce::FileChooserDialogBox*> (child); found != nullptr)
                    box = found;
            return box != nullptr && box->isShowing();
        }));
    expectCentredOverTheEditor (*box);
    EXPECT_EQ (&box->getLookAndFeel(), &open->editor->getLookAndFeel());
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (box->isParentOf (field));
    // The proposed name is the preset name plus .mvpreset; only the stem is replaced by typing.
    EXPECT_EQ (field->getText(), "Mine.mvpreset");

    x.type ("Take two");
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return field->getText() == "Take two.mvpreset"; }))
        << field->getText();
    // The safe pointer turns null once the chooser is deleted, which the last check waits for.
    juce::Component::SafePointer<juce::Component> shown (box);
    x.pressKey ("Return");
    const auto written = home.getChildFile ("Take two.mvpreset");
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return written.existsAsFile(); }));
    EXPECT_TRUE (fileHolds (written, "\"Mine\""));
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return shown == nullptr; })) << "the chooser closes";
}

TEST_F (DialogTest, MessageBoxOpensCentredOverTheEditor)
{
    const auto notAPreset =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("broken.mvpreset");
    // Text that is not valid JSON makes the import fail and brings up an "Import Failed" alert.
    ASSERT_TRUE (notAPreset.replaceWithText ("{ not json"));
    view().presetBrowser.importPresetFile (notAPreset);

    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (uitest::runMessageLoopUntil (
        [&]
        {
            box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return box != nullptr && box->isShowing();
        }));
    EXPECT_EQ (box->getName(), "Import Failed");
    expectCentredOverTheEditor (*box);
    // Return dismisses the alert, leaving no modal component.
    x.pressKey ("Return");
    EXPECT_TRUE (uitest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

// A number typed with real keys into a value box of the editor, below its range as above it, is
// held to the range: the reverb decay (0.1 to 10 s) and the tempo (40 to 240 BPM).
TEST_F (DialogTest, ValueBoxesHoldATypedNumberToTheirRange)
{
    const struct
    {
        const char* name;
        DragValueBox& box;
        const char* id;
        std::vector<const char*> keys; // key names, then Return
        // Worked rows: −5 clamps to the decay floor 0.1, 99 to its ceiling 10, and 3 is kept; −120
        // clamps to 40 BPM and 999 to 240.
        float start, expected;
    } rows[] = {
        {"decay -5", view().atmospherePanel.decayBox, "atmosphere_reverb_decay", {"minus", "5"}, 1.8f, 0.1f},
        {"decay -5, the keypad's minus",
         view().atmospherePanel.decayBox,
         "atmosphere_reverb_decay",
         {"KP_Subtract", "5"},
         1.8f,
         0.1f},
        {"decay 99", view().atmospherePanel.decayBox, "atmosphere_reverb_decay", {"9", "9"}, 1.8f, 10.0f},
        {"decay 3", view().atmospherePanel.decayBox, "atmosphere_reverb_decay", {"3"}, 1.8f, 3.0f},
        {"tempo -120", view().topBar.bpmBox, "atmosphere_bpm", {"minus", "1", "2", "0"}, 120.0f, 40.0f},
        {"tempo 999", view().topBar.bpmBox, "atmosphere_bpm", {"9", "9", "9"}, 120.0f, 240.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (row.box.isShowing());
        // Away from where the row ends, so that a kept value would show.
        test::setParam (processor, row.id, row.start);
        ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return std::abs (row.box.value - row.start) < 1.0e-3; }))
            << "the view copies the parameter into the box on its timer";

        // Two clicks in a row make the double-click that opens the box for typing.
        click (row.box);
        click (row.box);
        ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return row.box.isEditing(); })) << "double-click opens it";
        for (auto* key : row.keys)
            x.pressKey (key);
        // Return commits the typed text and closes the editing.
        x.pressKey ("Return");
        ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return !row.box.isEditing(); }));
        EXPECT_TRUE (
            uitest::runMessageLoopUntil ([&] { return std::abs (open->value (row.id) - row.expected) < 1.0e-3f; }))
            << open->value (row.id);
    }
}
