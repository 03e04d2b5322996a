/*
 * Runs each user action that saves a per-user file, one table row at a time. Each row builds a
 * fresh Fixture over a clean user folder, seeds every per-user file with content, opens the editor
 * and a GeneralSettingsPage, and runs the row's arrange step while writes still succeed. It then
 * records the row's state string and the file's bytes, runs the action inside a FullDisk scope,
 * and pumps the message loop until a write-failure message appears. The message must name the
 * file, the bytes must match, and the state string must equal the one taken before.
 */
#include <gtest/gtest.h>

#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "presets/MasterPresetFiles.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetLibrary.h"
#include "soundboard/SoundboardEngine.h"
#include "ui/EditorTestSupport.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/Theme.h"
#include "ui/views/GeneralSettingsPage.h"

// Every action of the user that writes a per-user file, on a disk that is full: the user is told,
// the file stays as it was, and what the editor shows and holds stays as it was too (nothing
// looks saved that would be gone at the next start).
namespace
{
// The kernel refuses to let any file grow (as a full disk does), for this process, while it lives.
struct FullDisk : test::FileSizeLimit
{
    FullDisk() : test::FileSizeLimit (0) {}
};

using uitest::findWriteFailure;

// Reads the whole file into a fresh block, so a missing file gives an empty block that compares as
// zero bytes.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock m;
    file.loadFileAsData (m);
    return m;
}

// The framework compares two empty blocks with memcmp on null pointers.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Sizes are compared first, and the contents only when both blocks are non-empty, so two empty
    // files count as equal without calling the block comparison.
    return a.getSize() == b.getSize() && (a.getSize() == 0 || a == b);
}

// Writes 4410 silent mono samples at 44100 Hz, a tenth of a second, as a 16-bit WAV for the pad
// rows to load. The check is EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a
// function that returns a value.
juce::File writePad (const juce::File& folder)
{
    juce::AudioBuffer<float> data (1, 4410);
    data.clear();
    const auto file = folder.getChildFile ("pad.wav");
    EXPECT_TRUE (test::writeWav (file, data, 44100.0, 16));
    return file;
}

// Opens the plugin editor on the desktop with the stage shown and gives the rows access to its
// MainView. view is bound from open, so open must stay declared before it.
struct Editor
{
    explicit Editor (MivoraAudioProcessor& p) : open (p), view (open.view())
    {
        open.putOnDesktop ({60, 60});
        view.setStageShown (true);
        // Pumps the message loop so the newly shown editor and stage can lay out before any row
        // acts on them.
        uitest::runMessageLoop (30);
    }

    // Fires the pad's options callback and waits for the stage view to report an open panel. The
    // result may still be null, which loadPadZero asserts against.
    SoundboardPadOptionsPanel* padOptions (int pad)
    {
        view.stageView.getPad (pad).onOptionsRequest();
        uitest::runMessageLoopUntil ([this] { return view.stageView.getOpenPadOptions() != nullptr; });
        return view.stageView.getOpenPadOptions();
    }

    // Joins five values with "|": the selected preset, the browser button's text, the user preset
    // names, the favourites and the favourite button's text. A change to the library or to what
    // the top bar shows therefore makes the string differ.
    juce::String presetState()
    {
        auto& library = open.processor.getMasterPresetLibrary();
        juce::StringArray names;
        for (const auto& preset : library.getUserPresets())
            names.add (preset.name);
        return library.getSelectedPresetName() + "|" + view.topBar.presetBrowserButton.getButtonText() + "|" +
               names.joinIntoString (",") + "|" + library.getFavoritePresets().joinIntoString (",") + "|" +
               view.topBar.favoriteButton.getButtonText();
    }

    // The instrument EQ page: its category, bands, listed presets, choice and DELETE.
    juce::String eqState()
    {
        auto& eq = view.instrumentEqView;
        auto& tree = open.processor.getValueTreeState();
        juce::String state;
        // The category is recorded three ways: as the box shows it, as the view holds it, and as
        // the parameter's normalised value. A view that changed without the parameter, or the
        // other way round, is therefore caught.
        state << eq.categoryBox.getText() << "|" << eq.getCurrentCategory() << "|"
              << tree.getParameter ("instrument_eq_category")->getValue() << "|";
        for (const auto& gain : readInstrumentEqGains (tree))
            state << gain << ",";
        for (int i = 0; i < eq.presetBox.getNumItems(); ++i)
            state << eq.presetBox.getItemText (i) << ",";
        // DELETE's visibility is recorded as 0 or 1 beside the selected preset id, so a change in
        // what the page offers counts as a change in state.
        state << "|" << eq.presetBox.getSelectedId() << "|" << (int)eq.deleteButton.isVisible();
        return state;
    }

    juce::String padState (int pad)
    {
        auto& pads = open.processor.getSoundboard();
        juce::String state;
        // Engine side first: the pad's loaded flag, mode, retrigger and gain.
        state << (int)pads.isPadLoaded (pad) << "|" << pads.getPadMode (pad) << "|" << pads.getPadRetrigger (pad)
              << "|" << pads.getPadGain (pad);
        // When the options panel is open, its volume and the toggle states of its mode and
        // retrigger buttons are appended too. A panel that shows a change the engine did not keep
        // therefore also counts.
        if (auto* options = view.stageView.getOpenPadOptions())
        {
            state << "|" << options->volumeSlider.getValue();
            for (auto* button : options->modeButtons)
                state << (int)button->getToggleState();
            for (auto* button : options->retriggerButtons)
                state << (int)button->getToggleState();
        }
        return state;
    }

    // Declared before view, which is initialised from it; members are built in declaration order.
    uitest::OpenEditor open;
    MainView& view;
};

// Members are built top to bottom and destroyed bottom to top. The user folder is cleaned before
// the processor is created, and the page and editor, which use the processor, are destroyed before
// it.
struct Fixture
{
    test::CleanUserFolder clean;
    std::unique_ptr<MivoraAudioProcessor> processor = test::createProcessor (true);
    std::unique_ptr<Editor> editor;
    std::unique_ptr<GeneralSettingsPage> page;
    juce::File pad;
};

// Joins what the processor holds for the four general settings with what the page's controls show
// for them.
juce::String settingsState (Fixture& f)
{
    auto& p = *f.processor;
    juce::String state;
    state << p.getQualityMode() << "|" << p.getInputSource() << "|" << p.getInstrumentSource() << "|"
          << p.getLaunchMasterPreset() << "|" << (int)f.page->studioModeToggle.getToggleState() << "|"
          << f.page->micInputBox.getSelectedId() << "|" << f.page->instrumentInputBox.getSelectedId() << "|"
          << f.page->launchPresetBox.getText();
    return state;
}
} // namespace

TEST (WriteFailure, EveryActionThatWritesTellsTheUserAndKeepsTheOldStateOnAFullDisk)
{
    UI_NEEDS_DISPLAY();

    // Selects the seeded user preset "Mine", so the delete and favourite rows act on something of
    // the user's.
    const auto selectMine = [] (Fixture& f) { f.editor->view.presetBrowser.selectMasterPreset ("Mine"); };
    const auto presets = [] (Fixture& f) { return f.editor->presetState(); };
    const auto padZero = [] (Fixture& f) { return f.editor->padState (0); };
    const auto instrumentEq = [] (Fixture& f) { return f.editor->eqState(); };
    // For pad rows that act on the options panel: loads the seeded pad into pad 0 while the disk
    // has room and opens its options. An ASSERT here ends only this lambda, which is why the loop
    // checks HasFatalFailure after arrange.
    const auto loadPadZero = [] (Fixture& f)
    {
        ASSERT_TRUE (f.processor->getSoundboard().loadPadFile (0, f.pad));
        ASSERT_NE (f.editor->padOptions (0), nullptr);
    };
    const auto settings = [] (Fixture& f) { return settingsState (f); };
    // Both learn engines' descriptions of the output gain binding, so a binding learnt in memory
    // but not stored shows up as a change.
    const auto bindings = [] (Fixture& f)
    {
        return f.processor->getMidiLearn().describeParameterBinding ("global_output_gain_db") + "|" +
               f.processor->getHotkeys().describeParameterBinding ("global_output_gain_db");
    };

    // One row per action: the file it writes, an optional setup run with room on the disk, the
    // action run on the full disk, and the state that must come out unchanged.
    const struct
    {
        const char* action;
        juce::File file;
        std::function<void (Fixture&)> arrange; // with room on the disk
        std::function<void (Fixture&)> act;     // on the full disk
        std::function<juce::String (Fixture&)> state;
    } rows[] = {
        {"save preset",
         getMasterPresetsFile(),
         {},
         [] (Fixture& f)
         {
             auto& browser = f.editor->view.presetBrowser;
             // Opens the save dialog, types the name P2 and ends the dialog's modal state with
             // result 1, so the browser goes on to write the new preset.
             browser.saveCurrentStateAsNewMasterPreset();
             ASSERT_NE (browser.getSaveDialog(), nullptr);
             browser.getSaveDialog()->getTextEditor ("name")->setText ("P2");
             browser.getSaveDialog()->exitModalState (1);
         },
         presets},
        {"delete preset", getMasterPresetsFile(), selectMine,
         [] (Fixture& f) { f.editor->view.presetBrowser.deleteSelectedPreset(); }, presets},
        {"favourite", getFavoritePresetsFile(), selectMine,
         [] (Fixture& f) { f.editor->view.presetBrowser.toggleFavorite(); }, presets},
        {"import preset",
         getMasterPresetsFile(),
         {},
         [] (Fixture& f)
         { f.editor->view.presetBrowser.importPresetFile (f.clean.folder.getChildFile ("In.mvpreset")); },
         presets},
        {"instrument EQ preset save",
         getInstrumentEqPresetsFile(),
         {},
         [] (Fixture& f)
         {
             auto& eq = f.editor->view.instrumentEqView;
             eq.saveButton.onClick();
             ASSERT_NE (eq.getSaveDialog(), nullptr);
             eq.getSaveDialog()->getTextEditor ("name")->setText ("Lost");
             eq.getSaveDialog()->exitModalState (1);
         },
         instrumentEq},
        {"instrument EQ preset delete", getInstrumentEqPresetsFile(),
         [] (Fixture& f)
         {
             // Selects the first listed EQ preset synchronously, which makes DELETE visible. The
             // assert keeps the delete row from passing with nothing to delete.
             f.editor->view.instrumentEqView.presetBox.setSelectedId (1, juce::sendNotificationSync);
             ASSERT_TRUE (f.editor->view.instrumentEqView.deleteButton.isVisible());
         },
         [] (Fixture& f) { f.editor->view.instrumentEqView.deleteButton.onClick(); }, instrumentEq},
        {"instrument EQ category change", getInstrumentEqLastUsedFile(),
         [] (Fixture& f) { test::setParam (*f.processor, "instrument_eq_band2_gain", 5.0f); },
         [] (Fixture& f) { f.editor->view.instrumentEqView.categoryBox.setSelectedId (3, juce::sendNotificationSync); },
         instrumentEq},
        {"theme",
         getThemeSettingsFile(),
         {},
         [] (Fixture& f) { f.editor->view.topBar.chooseTheme ((getCurrentThemeIndex() + 1) % numThemes + 1); },
         [] (Fixture&) { return juce::String (getCurrentThemeIndex()); }},
        {"studio mode",
         UserSettings::getQualityModeFile(),
         {},
         [] (Fixture& f)
         {
             // The toggle is set without notification and onClick is called by hand, so the
             // handler runs with the new state already in place.
             f.page->studioModeToggle.setToggleState (true, juce::dontSendNotification);
             f.page->studioModeToggle.onClick();
         },
         settings},
        {"mic input",
         UserSettings::getInputSourceFile(),
         {},
         [] (Fixture& f) { f.page->micInputBox.setSelectedId (3, juce::sendNotificationSync); },
         settings},
        {"instrument input",
         UserSettings::getInstrumentSourceFile(),
         {},
         [] (Fixture& f) { f.page->instrumentInputBox.setSelectedId (4, juce::sendNotificationSync); },
         settings},
        {"launch preset",
         UserSettings::getLaunchMasterPresetFile(),
         {},
         [] (Fixture& f) { f.page->launchPresetBox.setSelectedItemIndex (3, juce::sendNotificationSync); },
         settings},
        {"pad load",
         SoundboardEngine::getSettingsFile(),
         {},
         [] (Fixture& f) { f.editor->view.stageView.getPad (0).onFilesDropped ({f.pad.getFullPathName()}); },
         padZero},
        {"batch pad import",
         SoundboardEngine::getSettingsFile(),
         {},
         [] (Fixture& f) { f.page->importPadFiles ({f.pad}); },
         padZero},
        {"pad mode", SoundboardEngine::getSettingsFile(), loadPadZero,
         [] (Fixture& f)
         {
             // Chooses the third mode button of the panel opened by loadPadZero, with the same
             // set-then-onClick pattern as the studio toggle.
             auto* button = f.editor->view.stageView.getOpenPadOptions()->modeButtons[2];
             button->setToggleState (true, juce::dontSendNotification);
             button->onClick();
         },
         padZero},
        {"pad volume", SoundboardEngine::getSettingsFile(), loadPadZero,
         [] (Fixture& f)
         { f.editor->view.stageView.getOpenPadOptions()->volumeSlider.setValue (6.0, juce::sendNotificationSync); },
         padZero},
        {"clear pad", SoundboardEngine::getSettingsFile(), loadPadZero,
         [] (Fixture& f) { f.editor->view.stageView.getOpenPadOptions()->clearPadButton.onClick(); }, padZero},
        {"hotkey learn",
         HotkeyLearnEngine::getBindingsFile(),
         {},
         [] (Fixture& f)
         {
             // Arms hotkey learn for the output gain and sends 'k' to the editor's keyPressed. The
             // binding is stored later by a timer, which the wait in the loop allows for.
             f.processor->getHotkeys().startLearningParameter ("global_output_gain_db");
             f.editor->open.editor->keyPressed (juce::KeyPress ('k'));
         },
         bindings},
        {"MIDI learn",
         MidiLearnEngine::getBindingsFile(),
         {},
         [] (Fixture& f)
         {
             auto& midi = f.processor->getMidiLearn();
             midi.startLearningParameter ("global_output_gain_db");
             juce::MidiBuffer events;
             // A controller message, CC 30 on channel 1 at value 64 and sample 0, goes through
             // processMidi so the armed learn picks it up.
             events.addEvent (juce::MidiMessage::controllerEvent (1, 30, 64), 0);
             midi.processMidi (events, f.processor->getValueTreeState());
         },
         bindings},
    };

    // Every row runs in a fresh Fixture, so one row's outcome leaves nothing behind for the next.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        Fixture f;
        // Every file already holds something of the user's, which a failed write must not touch.
        MasterPreset mine;
        mine.name = "Mine";
        ASSERT_TRUE (saveUserPresets ({mine}));
        ASSERT_TRUE (saveFavoritePresets ({"Natural"}));
        MasterPreset imported;
        imported.name = "Imported";
        ASSERT_TRUE (writePresetFile (imported, f.clean.folder.getChildFile ("In.mvpreset")));
        f.pad = writePad (f.clean.folder);
        ASSERT_TRUE (UserSettings::writeUserFile (getThemeSettingsFile(), juce::String (getCurrentThemeIndex())));
        for (const auto& file : {UserSettings::getQualityModeFile(), UserSettings::getInputSourceFile(),
                                 UserSettings::getInstrumentSourceFile()})
            ASSERT_TRUE (UserSettings::writeUserFile (file, "0"));
        // The launch-preset file holds an empty string, and the soundboard and both learn files
        // hold empty JSON arrays.
        ASSERT_TRUE (UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), ""));
        ASSERT_TRUE (UserSettings::writeUserFile (SoundboardEngine::getSettingsFile(), "[]"));
        ASSERT_TRUE (UserSettings::writeUserFile (MidiLearnEngine::getBindingsFile(), "[]"));
        ASSERT_TRUE (UserSettings::writeUserFile (HotkeyLearnEngine::getBindingsFile(), "[]"));
        // One user EQ preset in the General category with seven gains, and a last-used file
        // holding gains for Piano.
        ASSERT_TRUE (saveInstrumentEqPresets ({{"Mine", "General", {1, 2, 3, 4, 5, 6, 7}}}));
        ASSERT_TRUE (
            UserSettings::writeUserFile (getInstrumentEqLastUsedFile(), R"({"Piano": [1, 1, 1, 1, 1, 1, 1]})"));

        // The editor and page are created only after the files are seeded, so they start from the
        // user's stored state.
        f.editor = std::make_unique<Editor> (*f.processor);
        f.page = std::make_unique<GeneralSettingsPage> (*f.processor);
        // The page gets a size, so its controls are laid out before the rows use them.
        f.page->setBounds (0, 0, 360, 464);
        if (row.arrange)
            row.arrange (f);
        // An ASSERT in arrange only left the lambda, so the test stops here rather than act on a
        // half-prepared fixture.
        if (::testing::Test::HasFatalFailure())
            return;

        // Both snapshots are taken after arrange and before the disk fills.
        const auto stateBefore = row.state (f);
        const auto bytesBefore = bytesOf (row.file);
        {
            // The full disk lasts only for this block, so the checks below read the files, and the
            // teardown runs, with room on the disk again.
            const FullDisk full;
            row.act (f);
            // A learn is stored by the engine's timer and told by the editor's.
            uitest::runMessageLoopUntil ([] { return findWriteFailure() != nullptr; }, 5000);
        }

        auto* message = findWriteFailure();
        ASSERT_NE (message, nullptr) << "the user is told";
        // The description must contain the file's full path, so the user learns which file was not
        // written.
        EXPECT_TRUE (message->getDescription().contains (row.file.getFullPathName())) << message->getDescription();
        EXPECT_TRUE (sameBytes (bytesOf (row.file), bytesBefore)) << "the file stays as it was";
        EXPECT_EQ (row.state (f), stateBefore) << "nothing shows or acts as saved";

        // The message is dismissed and the loop pumped before the page, and then the editor, are
        // destroyed.
        message->exitModalState (0);
        uitest::runMessageLoop (30);
        f.page.reset();
        f.editor.reset();
    }
}
