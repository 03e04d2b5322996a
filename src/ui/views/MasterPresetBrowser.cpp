/*
 * Ties the top bar's preset buttons to the master preset library. Each handler calls the library,
 * then refreshes the browser button's text, the delete button's visibility and the favourite label
 * from the library's selection. start() settles the start-up selection first and only then wires
 * the buttons and the right-click reset. Menus, dialogs and choosers return at once, and their
 * callbacks hold a SafePointer so that a result arriving after the browser is deleted is dropped.
 * Dialog callbacks also carry a serial number, so the answer of a dialog that has since been
 * replaced is ignored. The save dialog, export dialog and file chooser are owned here and replaced
 * on each new request.
 */
#include "ui/views/MasterPresetBrowser.h"

#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"
#include "ui/toolkit/Dialogs.h"

MasterPresetBrowser::MasterPresetBrowser (EditorContext& c, TopBar& bar, ModulePresetSelection& selection)
    : context (c), masterPresets (c.getMasterPresetLibrary()), presetSelection (selection), topBar (bar)
{
    // With both flags off, clicks fall through the browser and any children to what lies beneath
    // it.
    setInterceptsMouseClicks (false, false);
}

void MasterPresetBrowser::setFocusReturnTarget (juce::Component* component)
{
    presetFocusTarget = component;
}

void MasterPresetBrowser::closePopups()
{
    if (browserReset != nullptr)
        browserReset->closePopup();
    presetWindows.closeAll();
}

void MasterPresetBrowser::start()
{
    // The selection is settled before connectButtons, whose updateFavoriteButton call then reads
    // the start-up selection rather than a stale one.
    showStartSelection();
    connectButtons();
}

void MasterPresetBrowser::showStartSelection()
{
    // Another instance may have changed the files since this processor's last editor.
    masterPresets.reload();
    if (context.isStandalone())
    {
        auto name = context.getLaunchMasterPreset();
        // Falls back to the default preset when the launch name is empty or names no stored
        // preset, such as one deleted since the name was recorded.
        if (name.isEmpty() || masterPresets.findMasterPreset (name) == nullptr)
            name = masterPresets.getDefaultPreset().name;
        // Applies the preset through the library with presetSelection; the top bar is refreshed
        // only if the library accepts the name.
        selectMasterPreset (name);
        return;
    }
    // A plug-in keeps the host's parameters: it only names the first preset they match. The
    // "DELETE" button stays hidden even for a user preset until one is chosen.
    if (masterPresets.selectFirstMatchingPreset())
        topBar.presetBrowserButton.setButtonText (masterPresets.getSelectedPresetName());
}

void MasterPresetBrowser::connectButtons()
{
    topBar.presetBrowserButton.onClick = [this] { showMasterPresetMenu(); };
    topBar.previousPresetButton.onClick = [this] { stepMasterPreset (-1); };
    topBar.nextPresetButton.onClick = [this] { stepMasterPreset (+1); };
    topBar.favoriteButton.onClick = [this] { toggleFavorite(); };
    topBar.savePresetButton.onClick = [this] { saveCurrentStateAsNewMasterPreset(); };
    topBar.deletePresetButton.onClick = [this] { deleteSelectedPreset(); };
    // Sets the favourite button's enabled state and label for whatever showStartSelection chose,
    // which in a plug-in may be nothing at all.
    updateFavoriteButton();

    // RESET puts the selected preset's values back; with nothing selected it does nothing.
    browserReset = std::make_unique<RightClickReset> (topBar.presetBrowserButton,
                                                      [this]
                                                      {
                                                          if (getSelectedPresetName().isNotEmpty())
                                                              selectMasterPreset (getSelectedPresetName());
                                                      });
}

const MasterPreset* MasterPresetBrowser::findMasterPreset (const juce::String& name) const
{
    return masterPresets.findMasterPreset (name);
}

juce::StringArray MasterPresetBrowser::getAllMasterPresetNames() const
{
    return masterPresets.getAllMasterPresetNames();
}

const juce::String& MasterPresetBrowser::getSelectedPresetName() const noexcept
{
    return masterPresets.getSelectedPresetName();
}

void MasterPresetBrowser::showSelectedPreset()
{
    // This is a reference into the library's selection; nothing in this method changes the
    // selection while it is held.
    const auto& name = getSelectedPresetName();
    const auto* preset = findMasterPreset (name);
    topBar.presetBrowserButton.setButtonText (name);
    // Delete is offered only for a user preset: a factory or default preset hides it, and so does
    // a name with no stored preset, where findMasterPreset returns null.
    topBar.deletePresetButton.setVisible (preset != nullptr && preset->isUser);
    updateFavoriteButton();
}

void MasterPresetBrowser::selectMasterPreset (const juce::String& name)
{
    // When the library's selectMasterPreset returns false, the top bar keeps showing the previous
    // selection.
    if (masterPresets.selectMasterPreset (name, presetSelection))
        showSelectedPreset();
}

void MasterPresetBrowser::stepMasterPreset (int delta)
{
    // Unlike selecting by name, stepping refreshes the top bar unconditionally because the library
    // reports no result. The arrow buttons pass a delta of -1 or +1.
    masterPresets.stepMasterPreset (delta, presetSelection);
    showSelectedPreset();
}

juce::PopupMenu MasterPresetBrowser::buildMasterPresetMenu (juce::StringArray& names) const
{
    // Menu ids are 1-based positions in names: the first preset added gets id 1 and is stored in
    // names[0], so masterPresetMenuClosed maps id n back to names[n - 1]. A favourite also appears
    // in its own list, so it has two ids that both hold its name.
    const auto addPreset = [&names] (juce::PopupMenu& menu, const juce::String& name)
    {
        names.add (name);
        menu.addItem (names.size(), name);
    };
    // Keeps an empty submenu from opening blank. The placeholder is disabled, so it can never be
    // returned, and its id 1 never clashes with the default preset's id 1.
    const auto noneYet = [] (juce::PopupMenu& menu)
    {
        if (menu.getNumItems() == 0)
            menu.addItem (1, "(none yet)", false);
    };

    juce::PopupMenu menu;
    // The default preset is always added first, so its id is always 1.
    addPreset (menu, masterPresets.getDefaultPreset().name);
    menu.addSeparator();

    const auto& factory = getFactoryPresets();
    const auto& favourites = masterPresets.getFavoritePresets();
    juce::PopupMenu favouritesMenu;
    // Favourites list user presets before factory ones, each group in its source's order. A
    // favourite name that matches neither list gets no menu item.
    for (const auto& preset : masterPresets.getUserPresets())
        if (favourites.contains (preset.name))
            addPreset (favouritesMenu, preset.name);
    for (const auto& preset : factory)
        if (favourites.contains (preset.name))
            addPreset (favouritesMenu, preset.name);
    noneYet (favouritesMenu);
    menu.addSubMenu ("Favorites", favouritesMenu);

    juce::PopupMenu userMenu;
    for (const auto& preset : masterPresets.getUserPresets())
        addPreset (userMenu, preset.name);
    noneYet (userMenu);
    menu.addSubMenu ("User Presets", userMenu);

    // Categories keep the order in which they first appear in the factory list. No category
    // submenu can be empty, since each category was taken from at least one preset.
    juce::StringArray categories;
    for (const auto& preset : factory)
        categories.addIfNotAlreadyThere (preset.category);
    for (const auto& category : categories)
    {
        juce::PopupMenu categoryMenu;
        for (const auto& preset : factory)
            if (preset.category == category)
                addPreset (categoryMenu, preset.name);
        menu.addSubMenu (category, categoryMenu);
    }

    menu.addSeparator();
    // Negative ids keep these two actions apart from preset ids, which start at 1. Export is
    // enabled only while the library's selection is a user preset.
    menu.addItem (-2, "Export Selected Preset...", masterPresets.getSelectedUserPreset() != nullptr);
    menu.addItem (-1, "Import Preset...");
    return menu;
}

void MasterPresetBrowser::showMasterPresetMenu()
{
    // The name list is shared because the callback runs after this method has returned.
    auto names = std::make_shared<juce::StringArray>();
    auto menu = buildMasterPresetMenu (*names);
    // The SafePointer becomes null if the browser is deleted before the menu closes, and the
    // callback then does nothing.
    juce::Component::SafePointer<MasterPresetBrowser> safe (this);
    // Taken before the menu opens. Only a modal component that differs from this one afterwards is
    // registered with presetWindows, so a window that was already modal is left alone.
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    showMenuFor (menu, topBar.presetBrowserButton,
                 [safe, names] (int result)
                 {
                     if (safe != nullptr)
                         safe->masterPresetMenuClosed (result, *names);
                 });
    // The menu's window is in our look: it closes with the view.
    if (auto* window = juce::Component::getCurrentlyModalComponent(); window != nullptr && window != modalBefore)
        presetWindows.add (*window, false);
}

void MasterPresetBrowser::masterPresetMenuClosed (int result, const juce::StringArray& names)
{
    // The unsigned comparison rejects 0 (the menu dismissed) and every negative id in one test.
    // For example, result 0 becomes (unsigned) -1, which is far above names.size(), while result 3
    // with three names gives 2 < 3 and selects names[2]. Any id past the end of the list also does
    // nothing.
    if (result == -1)
        importPresetFromDisk();
    else if (result == -2)
        exportSelectedPresetToDisk();
    else if ((unsigned int)(result - 1) < (unsigned int)names.size())
        selectMasterPreset (names[result - 1]);
}

void MasterPresetBrowser::updateFavoriteButton()
{
    auto& button = topBar.favoriteButton;
    const auto& name = getSelectedPresetName();
    // With nothing selected, as in a plug-in whose parameters match no preset, the button is
    // disabled and reads "Favorite".
    button.setEnabled (name.isNotEmpty());
    button.setButtonText (name.isNotEmpty() && masterPresets.isFavorite (name) ? "Unfavorite" : "Favorite");
}

void MasterPresetBrowser::toggleFavorite()
{
    // Toggles the library's current selection. A false return is reported against the favourites
    // file; the label is refreshed in either case, from whatever the library now holds.
    if (!masterPresets.toggleFavorite())
        showWriteFailure (getFavoritePresetsFile());
    updateFavoriteButton();
}

void MasterPresetBrowser::showPresetMessage (const juce::String& title, const juce::String& text)
{
    // Every message returns keyboard focus when it is dismissed. It is handed presetWindows, the
    // same closer that closePopups empties.
    showMessageOver (*this, presetWindows, title, text, [this] { returnKeyboardFocus(); });
}

void MasterPresetBrowser::showWriteFailure (const juce::File& file)
{
    showPresetMessage (writeFailureTitle, writeFailureText (file));
}

// Does nothing when no target was set, or when the target is hidden or deleted; the SafePointer
// reads null after deletion.
void MasterPresetBrowser::returnKeyboardFocus()
{
    // The editor's keys (hotkeys among them) work again once a dialog or chooser has closed.
    if (presetFocusTarget != nullptr && presetFocusTarget->isShowing())
        presetFocusTarget->grabKeyboardFocus();
}

void MasterPresetBrowser::saveCurrentStateAsNewMasterPreset()
{
    // Checked before any dialog opens, so the user is never asked for a name that could not be
    // stored.
    if (!masterPresets.canAddUserPreset())
    {
        showPresetMessage ("Preset Limit Reached", "You've reached the " +
                                                       juce::String (MasterPresetLibrary::maxUserPresets) +
                                                       "-preset limit. Delete a saved preset before adding a new one.");
        return;
    }

    // Destroys any earlier save dialog first. That dialog's pending callback is then stranded by
    // the serial check below.
    saveDialog.reset();
    saveDialog = makeDialogOver (*this, "Save Master Preset", "Name this preset:", juce::MessageBoxIconType::NoIcon);
    saveDialog->addTextEditor ("name", "My Preset", {}, false);
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Each dialog gets a fresh serial number, and its callback acts only while that number still
    // matches. For example, an answer from serial 1 that arrives after serial 2 has opened is
    // dropped.
    const int serial = ++saveDialogsOpened;
    juce::Component::SafePointer<MasterPresetBrowser> safe (this);
    openDialog (
        *saveDialog,
        [safe, serial] (int result)
        {
            if (safe != nullptr && safe->saveDialogsOpened == serial)
                safe->saveDialogClosed (result);
        },
        false, "name");
}

void MasterPresetBrowser::saveDialogClosed (int result)
{
    // The dialog pointer may already be null if it was reset, and then nothing is read or saved.
    if (result == 1 && saveDialog != nullptr)
    {
        const auto name = saveDialog->getTextEditorContents ("name");
        // The name is passed exactly as typed; the library decides how an empty or duplicate name
        // is treated. Results other than added and writeFailed fall through, so the dialog closes
        // without a message.
        const auto saved = masterPresets.saveCurrentStateAsNewMasterPreset (name, presetSelection);
        if (saved == MasterPresetLibrary::AddResult::added)
        {
            // Nothing is applied: the parameters already hold what was captured.
            topBar.presetBrowserButton.setButtonText (getSelectedPresetName());
            // A newly saved preset is a user preset, so delete is shown without looking it up.
            topBar.deletePresetButton.setVisible (true);
            updateFavoriteButton();
        }
        else if (saved == MasterPresetLibrary::AddResult::writeFailed)
        {
            // The dialog is destroyed before the failure message opens. In this path focus is
            // returned when that message is dismissed, not here.
            saveDialog.reset();
            showWriteFailure (getMasterPresetsFile());
            return;
        }
    }
    saveDialog.reset();
    returnKeyboardFocus();
}

void MasterPresetBrowser::deleteSelectedPreset()
{
    // Acts on the library's selection. A writeFailed result is reported, and any result other than
    // deleted leaves the top bar unchanged.
    const auto result = masterPresets.deleteSelectedPreset();
    if (result == MasterPresetLibrary::DeleteResult::writeFailed)
        showWriteFailure (getMasterPresetsFile());
    if (result != MasterPresetLibrary::DeleteResult::deleted)
        return;
    // The button shows a generic label, and the favourite button is refreshed from the library's
    // selection as it stands after the delete.
    topBar.presetBrowserButton.setButtonText ("Master Preset");
    topBar.deletePresetButton.setVisible (false);
    updateFavoriteButton();
}

void MasterPresetBrowser::importPresetFromDisk()
{
    // The same preset-limit check as for saving, made before the chooser opens.
    if (!masterPresets.canAddUserPreset())
    {
        showPresetMessage ("Preset Limit Reached",
                           "You've reached the " + juce::String (MasterPresetLibrary::maxUserPresets) +
                               "-preset limit. Delete a saved preset before importing a new one.");
        return;
    }

    // Only one chooser exists at a time; the import and export paths share it, so a new one
    // replaces the old.
    presetFileChooser.reset();
    juce::Component::SafePointer<MasterPresetBrowser> safe (this);
    presetFileChooser =
        launchChooserOver (*this, "Import a MIVORA preset", existingStartFolder(), masterPresetFilePattern,
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [safe] (const juce::FileChooser& chooser)
                           {
                               if (safe == nullptr)
                                   return;
                               // Focus is returned even when the chooser was cancelled with no
                               // file chosen.
                               safe->returnKeyboardFocus();
                               const auto chosen = chooser.getResults();
                               if (!chosen.isEmpty())
                                   safe->importPresetFile (chosen.getFirst());
                           });
}

void MasterPresetBrowser::importPresetFile (const juce::File& file)
{
    // A path that is missing or is a folder is ignored without any message.
    if (!file.existsAsFile())
        return;

    MasterPreset preset;
    if (!readPresetFile (file, preset))
    {
        showPresetMessage ("Import Failed", "\"" + file.getFileName() + "\" isn't a valid MIVORA preset file.");
        return;
    }
    // Stored under a name of its own, then selected and applied.
    const auto result = masterPresets.addImportedPreset (preset, presetSelection);
    // Only a successful add refreshes the top bar. Other results that are not writeFailed pass
    // silently.
    if (result == MasterPresetLibrary::AddResult::added)
        showSelectedPreset();
    else if (result == MasterPresetLibrary::AddResult::writeFailed)
        showWriteFailure (getMasterPresetsFile());
}

void MasterPresetBrowser::exportSelectedPresetToDisk()
{
    // Factory and default presets cannot be exported; the menu disables the item in the same case.
    const auto* selected = masterPresets.getSelectedUserPreset();
    if (selected == nullptr)
        return;

    exportDialog.reset();
    exportDialog = makeDialogOver (
        *this, "Export Preset",
        "Author name (shown to anyone who imports this -- leave blank for none):", juce::MessageBoxIconType::NoIcon);
    exportDialog->addTextEditor ("author", {}, {}, false);
    exportDialog->addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
    exportDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int serial = ++exportDialogsOpened;
    juce::Component::SafePointer<MasterPresetBrowser> safe (this);
    // The callback holds its own copy of the preset, so a delete or reload of the library while
    // the dialog is open does not change what is exported.
    openDialog (
        *exportDialog,
        [safe, serial, copy = *selected] (int result)
        {
            if (safe != nullptr && safe->exportDialogsOpened == serial)
                safe->exportDialogClosed (result, copy);
        },
        false, "author");
}

juce::File MasterPresetBrowser::proposedExportFile (const juce::String& presetName)
{
    // An empty path means no start folder was found, and a default-constructed File is returned.
    const auto folder = existingStartFolder();
    if (folder.getFullPathName().isEmpty())
        return {};
    // A "/" or ":" in a name would point into a folder that does not exist.
    auto fileName = juce::File::createLegalFileName (presetName).trim();
    // A name made only of spaces, or of characters that createLegalFileName removes, ends up empty
    // and becomes "Preset".
    if (fileName.isEmpty())
        fileName = "Preset";
    return folder.getChildFile (fileName + masterPresetFileExtension);
}

// The preset is taken by value, so the author set below changes this copy only.
void MasterPresetBrowser::exportDialogClosed (int result, MasterPreset preset)
{
    // Cancel, any result other than 1, or a dialog that has already been reset ends here, with
    // focus returned.
    if (result != 1 || exportDialog == nullptr)
    {
        exportDialog.reset();
        returnKeyboardFocus();
        return;
    }

    // The author goes into the exported file only; the stored preset keeps its own.
    preset.author = exportDialog->getTextEditorContents ("author").trim();
    // The author is read before the reset, because its text editor belongs to the dialog.
    exportDialog.reset();

    presetFileChooser.reset();
    juce::Component::SafePointer<MasterPresetBrowser> safe (this);
    // The preset, with its typed author, is captured by value for the chooser's later callback.
    presetFileChooser = launchChooserOver (
        *this, "Export \"" + preset.name + "\"", proposedExportFile (preset.name), masterPresetFilePattern,
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::warnAboutOverwriting,
        [safe, preset] (const juce::FileChooser& chooser)
        {
            if (safe == nullptr)
                return;
            safe->returnKeyboardFocus();
            const auto chosen = chooser.getResults();
            if (!chosen.isEmpty())
                safe->exportPresetFile (preset, chosen.getFirst());
        });
}

void MasterPresetBrowser::exportPresetFile (const MasterPreset& preset, const juce::File& file)
{
    // Only a failed write is reported, with the file's full path; a successful export shows
    // nothing.
    if (!writePresetFile (preset, file))
        showPresetMessage ("Export Failed", "Couldn't write to \"" + file.getFullPathName() + "\".");
}
