/*
 * Tests for the main view's master preset browser: its menu, stepping and favourites, saving,
 * importing and exporting through modal dialogs and file choosers, the 30-preset limit, results
 * that arrive after the editor is gone, and the selection made at start-up. The helpers find
 * visible windows on the desktop or components nested inside one, press dialog buttons by their
 * text and wait until the framework has answered. Each test writes its user presets and favourites
 * to disk, opens an editor through the fixture, and then drives the browser through top-bar clicks
 * or its public methods. It checks what ends up on disk, which preset is selected and the
 * parameter values.
 */
#include <gtest/gtest.h>

#include <map>

#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"
#include "presets/PresetOperations.h"
#include "presets/PresetTestSupport.h"
#include "ui/EditorTestSupport.h"

namespace
{

// Returns the first visible desktop component of Type that passes matches, or nullptr; an empty
// matches accepts any visible one.
template <typename Type>
Type* findOnDesktop (const std::function<bool (Type&)>& matches = {})
{
    auto& desktop = juce::Desktop::getInstance();
    // Visits indices n-1 down to 0, so with several matches the highest index wins; with no
    // desktop components the body never runs.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
            if (c->isVisible() && (!matches || matches (*c)))
                return c;
    return nullptr;
}

// Alert windows are found by component name, and the tests pass the title they expect there.
juce::AlertWindow* findAlert (const juce::String& title)
{
    return findOnDesktop<juce::AlertWindow> ([&] (juce::AlertWindow& w) { return w.getName() == title; });
}

// Depth-first and pre-order: each child is tested before its own subtree, then the next sibling;
// parent itself is never tested.
template <typename Type>
Type* findInside (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            if (!matches || matches (*c))
                return c;
        if (auto* inner = findInside<Type> (*child, matches))
            return inner;
    }
    return nullptr;
}

// Presses a button of a dialog or chooser by its text and lets its result arrive: the click
// ends the window's modal state, and the framework answers its callbacks on the next turn of
// the message queue, before anything posted after that.
bool press (juce::Component& window, const juce::String& buttonText)
{
    // The text must match exactly, so "Save" and "Save As" would not be confused.
    auto* button =
        findInside<juce::TextButton> (window, [&] (juce::TextButton& b) { return b.getButtonText() == buttonText; });
    if (button == nullptr)
        return false;
    // The click may delete the window, so a SafePointer lets the wait below treat deletion as the
    // modal state having ended.
    juce::Component::SafePointer<juce::Component> pressed (&window);
    button->triggerClick();
    // False when the window stays modal for the whole wait.
    if (!uitest::runMessageLoopUntil ([&] { return pressed == nullptr || !pressed->isCurrentlyModal (false); }))
        return false;
    // The flag sits in a shared_ptr copied into the callback, so the callback still has a live
    // flag if it runs after this function returned on a timeout.
    auto answered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([answered] { *answered = true; });
    return uitest::runMessageLoopUntil ([&] { return *answered; });
}

// The preset choosers open inside the editor's window.
juce::FileChooserDialogBox* findChooserBox (juce::Component& editor)
{
    // Searched among the editor's descendants, not on the desktop.
    return findInside<juce::FileChooserDialogBox> (editor);
}

juce::FileBrowserComponent* openChooser (juce::Component& editor)
{
    auto* box = findChooserBox (editor);
    // No box gives no browser, so callers need only check the browser or both.
    return box == nullptr ? nullptr : findInside<juce::FileBrowserComponent> (*box);
}

// Types a full path into the open chooser and confirms it.
bool choose (juce::Component& editor, const juce::File& file, const juce::String& buttonText)
{
    auto* box = findChooserBox (editor);
    auto* browser = openChooser (editor);
    if (box == nullptr || browser == nullptr)
        return false;
    // The full path goes into the file name field, so the chooser's current folder does not
    // matter.
    browser->setFileName (file.getFullPathName());
    return press (*box, buttonText);
}

// Only visible alert windows count; a hidden one left on the desktop is ignored.
int numAlertsOpen()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            n += w->isVisible() ? 1 : 0;
    return n;
}

// Members are destroyed in reverse order: the editor goes before the processor, and the clean user
// folder outlives both.
struct MasterPresetViewTest : ::testing::Test
{
    // Calling again replaces the editor: make_unique builds the new one first, and the old one is
    // destroyed on assignment, so two editors exist briefly.
    void openEditor()
    {
        open = std::make_unique<uitest::OpenEditor> (processor);
        v = &open->view();
    }
    // Needs openEditor to have run; open is null before that.
    float value (const juce::String& id) { return open->value (id); }

    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    std::unique_ptr<uitest::OpenEditor> open;
    MainView* v = nullptr;
};
} // namespace

// The menu's items for a few preset files: Default, favourites (user then factory, never
// "Default"), user presets, the five categories, export and import; ids count across submenus.
TEST_F (MasterPresetViewTest, MenuItemsForPresetFiles)
{
    // Each row gives the files on disk and the entries expected under Favorites and User Presets.
    const struct
    {
        const char* name;
        std::vector<MasterPreset> user;
        juce::StringArray favourites;
        juce::StringArray favouriteItems, userItems;
    } rows[] = {
        {"no files", {}, {}, {"(none yet)"}, {"(none yet)"}},
        {"users and favourites",
         {presettest::userPreset ("Mine", 11), presettest::userPreset ("Pop", 12)},
         {"Jazz", "Pop", "Default", "Gone"},
         {"Pop", "Pop", "Jazz"},
         {"Mine", "Pop"}},
    };
    // Each row rewrites both files and opens a fresh editor, so the menu is built from that row's
    // files.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (saveUserPresets (row.user));
        ASSERT_TRUE (saveFavoritePresets (row.favourites));
        openEditor();

        juce::StringArray names;
        // names receives the flat list of preset names, and the asserts below check that item id k
        // selects names[k - 1].
        const auto menu = v->presetBrowser.buildMasterPresetMenu (names);
        juce::StringArray top, favourites, users, categories;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            top.add (item.isSeparator ? "-" : item.text);
            // The fixed entries have their own ids, and import and export use negative ones that
            // cannot clash with an index into names.
            const std::map<juce::String, int> fixedIds{
                {"Default", 1}, {"Export Selected Preset...", -2}, {"Import Preset...", -1}};
            if (const auto fixed = fixedIds.find (item.text); fixed != fixedIds.end())
            {
                EXPECT_EQ (item.itemID, fixed->second) << item.text;
            }
            if (item.subMenu == nullptr)
                continue;
            // Submenu items are sorted by their parent's text; the five category submenus all feed
            // one bucket.
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                const auto& inner = sub.getItem();
                // The placeholder is shown disabled and has no name in the flat list.
                if (inner.text == "(none yet)")
                {
                    EXPECT_FALSE (inner.isEnabled);
                }
                else
                {
                    EXPECT_EQ (names[inner.itemID - 1], inner.text) << "ids count the flat list";
                }
                (item.text == "Favorites"      ? favourites
                 : item.text == "User Presets" ? users
                                               : categories)
                    .add (inner.text);
            }
        }
        EXPECT_EQ (top,
                   juce::StringArray ({"Default", "-", "Favorites", "User Presets", "Core", "Genres", "Performance",
                                       "Character", "Artist", "-", "Export Selected Preset...", "Import Preset..."}));
        EXPECT_EQ (favourites, row.favouriteItems);
        EXPECT_EQ (users, row.userItems);
        EXPECT_EQ (categories.size(), 49);
        // Worked count for the second row: 1 for Default, 49 category entries, 2 user presets and
        // 3 favourite items gives 55. "Default" and the unknown "Gone" add no favourite items.
        EXPECT_EQ (names.size(), 1 + 49 + (int)row.user.size() + (row.favouriteItems[0] == "(none yet)" ? 0 : 3));
    }

    // Any id naming "Pop" selects the user preset, which hides the factory one.
    juce::StringArray names;
    v->presetBrowser.buildMasterPresetMenu (names);
    // Id 3 is names[2], the factory "Pop", yet selection goes by name and lands on the user "Pop":
    // the macro reads that preset's 12, and DELETE is shown for a user preset.
    v->presetBrowser.masterPresetMenuClosed (3, names); // the factory "Pop" under Favorites
    EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), "Pop");
    EXPECT_FLOAT_EQ (value ("control_compressor_macro"), 12.0f);
    EXPECT_TRUE (v->topBar.deletePresetButton.isVisible());
    // Zero, one past the end and an unused negative id all leave the selection as it was; -1 and
    // -2 are import and export, tested elsewhere.
    for (int nothing : {0, names.size() + 1, -3})
    {
        v->presetBrowser.masterPresetMenuClosed (nothing, names);
        EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), "Pop") << nothing;
    }

    // Export is offered only while a user preset is selected.
    const auto exportEnabled = [&]
    {
        juce::StringArray unused;
        const auto menu = v->presetBrowser.buildMasterPresetMenu (unused);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == -2)
                return it.getItem().isEnabled;
        return false;
    };
    EXPECT_TRUE (exportEnabled());
    // "Jazz" is a factory preset, so export becomes disabled.
    v->presetBrowser.selectMasterPreset ("Jazz");
    EXPECT_FALSE (exportEnabled());
}

// "<", ">", the favourite button and the browser's RESET, as the top bar's clicks drive them.
TEST_F (MasterPresetViewTest, BrowsingFavouritesAndReapplying)
{
    UI_NEEDS_DISPLAY();
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Mine", 11)}));
    openEditor();
    // The chooser opens inside the editor, which must be on the screen to give it the keyboard.
    open->putOnDesktop ({-3000, -3000});
    open->putOnDesktop ({-3000, -3000});
    auto& bar = v->topBar;

    // The first Atmosphere entry's decay matches no preset: nothing selected, the browser keeps "Default".
    EXPECT_TRUE (v->presetBrowser.getSelectedPresetName().isEmpty());
    EXPECT_EQ (bar.presetBrowserButton.getButtonText(), "Default");
    EXPECT_FALSE (bar.favoriteButton.isEnabled());
    EXPECT_EQ (bar.favoriteButton.getButtonText(), "Favorite");

    // Each step gives the button clicked and the expected selected name, DELETE visibility and
    // favourite button text afterwards.
    const struct
    {
        juce::Button* button;
        const char* selected;
        bool deleteShown;
        const char* favourite;
    } steps[] = {
        {&bar.nextPresetButton, "Default", false, "Favorite"},
        {&bar.favoriteButton, "Default", false, "Unfavorite"},
        {&bar.nextPresetButton, "Mine", true, "Favorite"},
        {&bar.previousPresetButton, "Default", false, "Unfavorite"},
        {&bar.previousPresetButton, "Quillon", false, "Favorite"},
        {&bar.nextPresetButton, "Default", false, "Unfavorite"},
        {&bar.favoriteButton, "Default", false, "Favorite"},
        {&bar.nextPresetButton, "Mine", true, "Favorite"},
        {&bar.nextPresetButton, "Natural", false, "Favorite"},
    };
    // Stepping follows the list with wrap-around: "<" from "Default" goes to "Quillon", and after
    // "Mine" comes "Natural". Only Default's favourite state is toggled, and Default never appears
    // under Favorites, so the path through the list stays the same.
    for (const auto& step : steps)
    {
        step.button->triggerClick();
        SCOPED_TRACE (step.selected);
        // The labels update asynchronously, so the loop waits before asserting.
        uitest::runMessageLoopUntil (
            [&]
            {
                return v->presetBrowser.getSelectedPresetName() == step.selected &&
                       bar.presetBrowserButton.getButtonText() == step.selected &&
                       bar.favoriteButton.getButtonText() == step.favourite;
            });
        EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), step.selected);
        EXPECT_EQ (bar.presetBrowserButton.getButtonText(), step.selected);
        EXPECT_EQ (bar.deletePresetButton.isVisible(), step.deleteShown);
        EXPECT_TRUE (bar.favoriteButton.isEnabled());
        EXPECT_EQ (bar.favoriteButton.getButtonText(), step.favourite);
    }
    EXPECT_TRUE (loadFavoritePresets().isEmpty()) << "Default was made a favourite and taken back";

    // The user turns knobs and picks another reverb curve in the panel, leaving the frame's
    // selector where it was; RESET in the browser's menu brings the whole preset back.
    const auto& natural = *v->presetBrowser.findMasterPreset ("Natural");
    // The reverb curve is set to 6 or 7, whichever differs from Natural's, so that RESET must
    // visibly change it.
    const float curve = (float)natural.atmospherePresetIndex;
    test::setParam (processor, "control_compressor_macro", 99.0f);
    test::setParam (processor, "atmosphere_reverb_curve", curve == 7.0f ? 6.0f : 7.0f);
    // The top bar at (12, 12) plus the browser button at (152, 0, 160, 32) covers x 164 to 324 and
    // y 12 to 44, so this right-click lands on the browser button.
    open->click ({244, 28}, juce::ModifierKeys::rightButtonModifier);
    auto* popup = uitest::findOpenRightClickPopup();
    ASSERT_NE (popup, nullptr);
    // A height of 40 is the popup holding RESET alone.
    EXPECT_EQ (popup->getHeight(), 40) << "RESET only";
    popup->resetButton.triggerClick();
    // RESET reapplies every value of the selected preset, not only the frame presets.
    EXPECT_TRUE (uitest::runMessageLoopUntil (
        [&] { return matchesCurrentParameters (processor.getValueTreeState(), natural.values); }));
    EXPECT_FLOAT_EQ (value ("atmosphere_reverb_curve"), curve);
    EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), "Natural");
}

// Save: "+" opens the dialog with "My Preset"; a taken name gets a number; a blank name or
// "Cancel" saves nothing and says nothing.
TEST_F (MasterPresetViewTest, SaveThroughTheDialog)
{
    UI_NEEDS_DISPLAY();
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Lead", 11)}));
    openEditor();
    auto& bar = v->topBar;

    // Each row gives the typed name, the button pressed and the stored name, if any.
    const struct
    {
        const char* typed;
        const char* button;
        const char* saved; // nullptr: nothing saved
    } rows[] = {
        {"  Lead  ", "Save", "Lead (2)"}, {"Night", "Save", "Night"},         {"   ", "Save", nullptr},
        {"Unsaved", "Cancel", nullptr},   {"Default", "Save", "Default (2)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // Measured per row, because the rows that save each add one preset.
        const auto before = loadUserPresets().size();
        const juce::String selectedBefore = v->presetBrowser.getSelectedPresetName();
        test::setParam (processor, "control_compressor_macro", 42.0f);
        bar.savePresetButton.triggerClick();
        uitest::runMessageLoopUntil ([&] { return findAlert ("Save Master Preset") != nullptr; });
        auto* dialog = findAlert ("Save Master Preset");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog, v->presetBrowser.getSaveDialog());
        // The dialog always starts with "My Preset", whatever was saved before.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
        EXPECT_TRUE (dialog->getDescription().contains ("Name this preset:"));
        dialog->getTextEditor ("name")->setText (row.typed);
        ASSERT_TRUE (press (*dialog, row.button));
        EXPECT_EQ (v->presetBrowser.getSaveDialog(), nullptr);
        EXPECT_EQ (numAlertsOpen(), 0) << "no message";

        const auto stored = loadUserPresets();
        if (row.saved == nullptr)
        {
            EXPECT_EQ (stored.size(), before);
            // A cancelled or blank save keeps the earlier selection.
            EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), selectedBefore);
            continue;
        }
        ASSERT_EQ (stored.size(), before + 1);
        EXPECT_EQ (stored.back().name, row.saved);
        EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), row.saved);
        EXPECT_EQ (bar.presetBrowserButton.getButtonText(), row.saved);
        EXPECT_TRUE (bar.deletePresetButton.isVisible());
        EXPECT_TRUE (v->presetBrowser.findMasterPreset (row.saved)->isUser) << "found by its own name";
    }

    // DELETE removes the selected one only, and empties the selection.
    bar.deletePresetButton.triggerClick();
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return loadUserPresets().size() == 3u; }));
    EXPECT_EQ (v->presetBrowser.findMasterPreset ("Default (2)"), nullptr);
    EXPECT_TRUE (v->presetBrowser.getSelectedPresetName().isEmpty());
    // With the selection emptied, the button shows "Master Preset" here, not "Default".
    EXPECT_EQ (bar.presetBrowserButton.getButtonText(), "Master Preset");
    EXPECT_FALSE (bar.deletePresetButton.isVisible());
    EXPECT_FALSE (bar.favoriteButton.isEnabled());
    EXPECT_EQ (bar.favoriteButton.getButtonText(), "Favorite");
}

// The limit of 30 is checked when "+" or "Import Preset..." is pressed: the message, no dialog.
TEST_F (MasterPresetViewTest, LimitMessages)
{
    UI_NEEDS_DISPLAY();
    // 29 presets, P0 to P28, one short of the limit.
    std::vector<MasterPreset> many;
    for (int i = 0; i < 29; ++i)
        many.push_back (presettest::userPreset ("P" + juce::String (i), (float)i));
    ASSERT_TRUE (saveUserPresets (many));
    openEditor();

    // 29: the dialog opens and the 30th is saved.
    v->topBar.savePresetButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return v->presetBrowser.getSaveDialog() != nullptr; });
    ASSERT_NE (v->presetBrowser.getSaveDialog(), nullptr);
    // The prefilled "My Preset" is saved as the 30th.
    ASSERT_TRUE (press (*v->presetBrowser.getSaveDialog(), "Save"));
    EXPECT_EQ (loadUserPresets().size(), 30u);

    // Two ways in: "+" and the import id -1, each of which must stop at the message.
    const struct
    {
        std::function<void()> start;
        const char* text;
    } rows[] = {
        {[&] { v->topBar.savePresetButton.triggerClick(); },
         "You've reached the 30-preset limit. Delete a saved preset before adding a new one."},
        {[&] { v->presetBrowser.masterPresetMenuClosed (-1, {}); },
         "You've reached the 30-preset limit. Delete a saved preset before importing a new one."},
    };
    for (const auto& row : rows)
    {
        row.start();
        uitest::runMessageLoopUntil ([] { return findAlert ("Preset Limit Reached") != nullptr; });
        EXPECT_EQ (v->presetBrowser.getSaveDialog(), nullptr);
        // Neither a save dialog nor a file chooser opens once the limit is reached.
        EXPECT_EQ (v->presetBrowser.getPresetFileChooser(), nullptr);
        auto* message = findAlert ("Preset Limit Reached");
        ASSERT_NE (message, nullptr);
        // The description is the title, a period and a space, then the specific text.
        EXPECT_EQ (message->getDescription(), juce::String ("Preset Limit Reached. ") + row.text);
        EXPECT_EQ (message->getNumButtons(), 1);
        // The message is drawn with the editor's look-and-feel colours.
        EXPECT_EQ (message->getLookAndFeel().findColour (juce::TextButton::buttonColourId),
                   v->getLookAndFeel().findColour (juce::TextButton::buttonColourId))
            << "in the editor's look";
        ASSERT_TRUE (press (*message, "OK"));
        EXPECT_EQ (numAlertsOpen(), 0);
    }
}

// Import through the chooser: a good file is stored under a unique name, selected and applied;
// a refused file names itself in the message.
TEST_F (MasterPresetViewTest, ImportThroughTheChooser)
{
    UI_NEEDS_DISPLAY();
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Mine", 11)}));
    openEditor();
    // The chooser opens inside the editor, which must be on the screen to give it the keyboard.
    open->putOnDesktop ({-3000, -3000});
    const auto folder = clean.folder.getChildFile ("downloads");
    ASSERT_TRUE (folder.createDirectory());

    // The incoming name collides with the stored "Mine", so the import must rename it to "Mine
    // (2)" while keeping its author and its macro value of 66.
    auto incoming = presettest::userPreset ("Mine", 66);
    incoming.author = "A friend";
    const auto good = folder.getChildFile ("mine.mvpreset");
    ASSERT_TRUE (writePresetFile (incoming, good));
    const auto bad = folder.getChildFile ("Bright.mvpreset");
    ASSERT_TRUE (bad.replaceWithText ("{ not json"));

    // Id -1 opens the import chooser.
    v->presetBrowser.masterPresetMenuClosed (-1, {});
    uitest::runMessageLoopUntil ([&] { return findChooserBox (*open->editor) != nullptr; });
    auto* chooserBox = findChooserBox (*open->editor);
    ASSERT_NE (chooserBox, nullptr);
    EXPECT_EQ (chooserBox->getName(), "Import a MIVORA preset");
    ASSERT_TRUE (choose (*open->editor, good, "Open"));

    const auto stored = loadUserPresets();
    ASSERT_EQ (stored.size(), 2u);
    EXPECT_EQ (stored[1].name, "Mine (2)");
    EXPECT_EQ (stored[1].author, "A friend");
    EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), "Mine (2)");
    EXPECT_EQ (v->topBar.presetBrowserButton.getButtonText(), "Mine (2)");
    EXPECT_TRUE (v->topBar.deletePresetButton.isVisible());
    EXPECT_FLOAT_EQ (value ("control_compressor_macro"), 66.0f);

    v->presetBrowser.masterPresetMenuClosed (-1, {});
    // Gives the chooser time to open; choose returns false if it has not.
    uitest::runMessageLoop (30);
    ASSERT_TRUE (choose (*open->editor, bad, "Open"));
    auto* message = findAlert ("Import Failed");
    ASSERT_NE (message, nullptr);
    // The message names the file, not its full path.
    EXPECT_EQ (message->getDescription(), "Import Failed. \"Bright.mvpreset\" isn't a valid MIVORA preset file.");
    press (*message, "OK");
    EXPECT_EQ (loadUserPresets().size(), 2u);

    // A cancelled chooser or a path that is no file does nothing.
    v->presetBrowser.importPresetFile (folder);
    v->presetBrowser.importPresetFile (folder.getChildFile ("missing.mvpreset"));
    EXPECT_EQ (numAlertsOpen(), 0);
    EXPECT_EQ (loadUserPresets().size(), 2u);
}

// Export: the author dialog, then the chooser proposing a legal file name in Documents; the
// author goes into the file only; an unwritable target shows the failure with its full path.
TEST_F (MasterPresetViewTest, ExportThroughDialogAndChooser)
{
    UI_NEEDS_DISPLAY();
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Rock/Pop", 31)}));
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());
    openEditor();
    open->putOnDesktop ({-3000, -3000});

    // Export with no selection opens neither the author dialog nor the chooser.
    v->presetBrowser.masterPresetMenuClosed (-2, {}); // nothing selected: nothing opens
    EXPECT_EQ (v->presetBrowser.getExportDialog(), nullptr);

    v->presetBrowser.selectMasterPreset ("Rock/Pop");
    // An ASSERT failing inside this lambda returns from the lambda only, and the test goes on to
    // its next checks.
    const auto exportTo = [&] (const juce::String& author, const juce::File& target)
    {
        v->presetBrowser.masterPresetMenuClosed (-2, {});
        uitest::runMessageLoopUntil ([&] { return findAlert ("Export Preset") != nullptr; });
        auto* dialog = findAlert ("Export Preset");
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->getDescription().contains (
            "Author name (shown to anyone who imports this -- leave blank for none):"));
        EXPECT_EQ (dialog->getTextEditorContents ("author"), "");
        dialog->getTextEditor ("author")->setText (author);
        ASSERT_TRUE (press (*dialog, "Export"));
        EXPECT_EQ (v->presetBrowser.getExportDialog(), nullptr);

        auto* box = findChooserBox (*open->editor);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Export \"Rock/Pop\"");
        // "/" is dropped from the proposed name, so "Rock/Pop" becomes RockPop.mvpreset.
        EXPECT_EQ (openChooser (*open->editor)->getSelectedFile (0), documents.getChildFile ("RockPop.mvpreset"));
        ASSERT_TRUE (choose (*open->editor, target, "Save"));
    };

    const auto target = clean.folder.getChildFile ("out.mvpreset");
    // The author is trimmed to "Me" in the written file.
    exportTo ("  Me  ", target);
    MasterPreset written;
    ASSERT_TRUE (readPresetFile (target, written));
    EXPECT_EQ (written.name, "Rock/Pop");
    EXPECT_EQ (written.author, "Me");
    EXPECT_EQ (written.values[0].value, 31.0f);
    EXPECT_EQ (loadUserPresets()[0].author, "") << "the stored preset keeps its own author";
    EXPECT_EQ (numAlertsOpen(), 0);

    // A folder that is really a file cannot be written into, whoever runs the test.
    const auto blocker = clean.folder.getChildFile ("not-a-folder");
    // blocker is a plain file, so a path below it cannot be created.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto unwritable = blocker.getChildFile ("out.mvpreset");
    exportTo ("", unwritable);
    auto* message = findAlert ("Export Failed");
    ASSERT_NE (message, nullptr);
    // Unlike import failures, this message gives the full target path.
    EXPECT_EQ (message->getDescription(), "Export Failed. Couldn't write to \"" + unwritable.getFullPathName() + "\".");
    press (*message, "OK");

    // "a:b/c" loses ":" and "/" and becomes abc; "//" leaves nothing and falls back to the name
    // "Preset".
    EXPECT_EQ (MasterPresetBrowser::proposedExportFile ("a:b/c"), documents.getChildFile ("abc.mvpreset"));
    EXPECT_EQ (MasterPresetBrowser::proposedExportFile ("//"), documents.getChildFile ("Preset.mvpreset"));
    // Without a Documents folder the chooser starts at home, a folder that exists.
    ASSERT_TRUE (documents.deleteRecursively());
    EXPECT_EQ (MasterPresetBrowser::proposedExportFile ("Rock/Pop"),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("RockPop.mvpreset"));
}

// Dialogs, choosers, menus and messages still open when the editor closes: they go with it, and
// their late results change nothing.
TEST_F (MasterPresetViewTest, LateResultsAfterTheViewIsGoneDoNothing)
{
    UI_NEEDS_DISPLAY();
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Mine", 11)}));
    // Five ways to leave something open: the save dialog, the import chooser, the export dialog,
    // the menu, and an import of the executable, which is not a preset file.
    const std::function<void (MainView&)> openers[] = {
        [] (MainView& view) { view.presetBrowser.saveCurrentStateAsNewMasterPreset(); },
        [] (MainView& view) { view.presetBrowser.masterPresetMenuClosed (-1, {}); },
        [] (MainView& view)
        {
            view.presetBrowser.selectMasterPreset ("Mine");
            view.presetBrowser.masterPresetMenuClosed (-2, {});
        },
        [] (MainView& view) { view.presetBrowser.showMasterPresetMenu(); },
        [] (MainView& view)
        { view.presetBrowser.importPresetFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile)); },
    };
    for (const auto& opener : openers)
    {
        // The opener's position in the array labels any failure.
        SCOPED_TRACE (&opener - openers);
        openEditor();
        open->putOnDesktop ({-3000, -3000});
        opener (*v);
        // Each opener must leave at least one modal component for the close to cut short.
        EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        uitest::runMessageLoop (40);
        // Destroying the editor while something is still modal is the case under test.
        open.reset();
        v = nullptr;
        uitest::runMessageLoopUntil (
            [&] {
                return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0 && numAlertsOpen() == 0;
            });
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (numAlertsOpen(), 0);
        EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
        // Still one user preset: no late result saved or imported anything.
        EXPECT_EQ (loadUserPresets().size(), 1u);
    }
}

// Start-up in a plug-in names the first preset the host's parameters match, changing nothing;
// the standalone applies its launch preset and shows it like a choice.
TEST_F (MasterPresetViewTest, StartUpSelection)
{
    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Mine", 11)}));
    auto& tree = processor.getValueTreeState();

    // Rap's factory values are applied straight to the tree before any editor exists; the lambda
    // keeps the last factory entry named "Rap".
    applyMasterPresetValues (tree,
                             []
                             {
                                 MasterPreset rap;
                                 for (const auto& p : getFactoryPresets())
                                     if (p.name == "Rap")
                                         rap = p;
                                 return rap;
                             }());
    {
        presettest::NotificationCounter counter (processor);
        openEditor();
        EXPECT_EQ (v->presetBrowser.getSelectedPresetName(), "Rap");
        EXPECT_EQ (v->topBar.presetBrowserButton.getButtonText(), "Rap");
        EXPECT_TRUE (v->topBar.favoriteButton.isEnabled());
        // Naming the matching preset at open sends no parameter notifications.
        EXPECT_EQ (counter.total, 0);
    }

    // A user preset matches, yet "DELETE" stays hidden until one is chosen.
    applyMasterPresetValues (tree, makeDefaultMasterPreset (tree));
    test::setParam (processor, "control_compressor_macro", 11.0f);
    openEditor();
    EXPECT_EQ (v->topBar.presetBrowserButton.getButtonText(), "Mine");
    EXPECT_FALSE (v->topBar.deletePresetButton.isVisible());

    // Nothing matches: nothing selected, the browser keeps "Default"; ">" then applies "Default".
    test::setParam (processor, "control_compressor_macro", 12.0f);
    openEditor();
    EXPECT_TRUE (v->presetBrowser.getSelectedPresetName().isEmpty());
    EXPECT_EQ (v->topBar.presetBrowserButton.getButtonText(), "Default");
    EXPECT_FALSE (v->topBar.favoriteButton.isEnabled());
    // Stepping forward from an empty selection applies "Default", bringing the macro back to 0.
    v->presetBrowser.stepMasterPreset (+1);
    EXPECT_FLOAT_EQ (value ("control_compressor_macro"), 0.0f);

    // The standalone applies its launch preset when the editor is built, so DELETE shows for it,
    // unlike the plug-in's passive match above.
    auto standalone = test::createProcessor (true);
    standalone->setLaunchMasterPreset ("Mine");
    uitest::OpenEditor app (*standalone);
    EXPECT_EQ (app.view().topBar.presetBrowserButton.getButtonText(), "Mine");
    EXPECT_TRUE (app.view().topBar.deletePresetButton.isVisible());
    EXPECT_FLOAT_EQ (app.value ("control_compressor_macro"), 11.0f);
}
