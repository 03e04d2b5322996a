#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "presets/MasterPreset.h"
#include "presets/ModulePresets.h"
#include "processor/EditorContext.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/views/TopBar.h"

class MasterPresetLibrary;

// The master presets behind the top bar's preset group: browsing, favourites, save, delete,
// import and export. It draws nothing; its controls are the top bar's. It is a component of
// the main view so that its dialogs take the editor's look and place, and so that a dialog's
// or chooser's late answer can tell it has gone. Every dialog and chooser returns at once; its
// result arrives later and does nothing once the browser is gone.
class MasterPresetBrowser final : public juce::Component
{
public:
    MasterPresetBrowser (EditorContext& context, TopBar& topBar, ModulePresetSelection& presetSelection);

    // The start-up selection and the top bar's buttons. The standalone applies its launch
    // preset; a plug-in only names the first preset that matches the host's parameters.
    void start();

    const MasterPreset* findMasterPreset (const juce::String& name) const;
    juce::StringArray getAllMasterPresetNames() const;
    const juce::String& getSelectedPresetName() const noexcept;
    void selectMasterPreset (const juce::String& name);
    void stepMasterPreset (int delta);
    void showMasterPresetMenu();
    // The preset menu; each item that selects a preset appends its name to `names`, its id being
    // the new length of that list. Export is -2, import -1.
    juce::PopupMenu buildMasterPresetMenu (juce::StringArray& names) const;
    void masterPresetMenuClosed (int result, const juce::StringArray& names);
    void toggleFavorite();
    void updateFavoriteButton();
    void saveCurrentStateAsNewMasterPreset();
    void deleteSelectedPreset();
    void importPresetFromDisk();
    void exportSelectedPresetToDisk();
    // What the import and export choosers do with the file chosen.
    void importPresetFile (const juce::File& file);
    void exportPresetFile (const MasterPreset& preset, const juce::File& file);
    // Where the export chooser starts: the preset's name made a legal file name, in Documents
    // where that folder exists, else in the home folder.
    static juce::File proposedExportFile (const juce::String& presetName);

    // Where the keyboard focus goes once a dialog or chooser has closed.
    void setFocusReturnTarget (juce::Component* component);
    // Closes the menu, dialogs and messages the browser opened.
    void closePopups();

    juce::AlertWindow* getSaveDialog() const noexcept { return saveDialog.get(); }
    juce::AlertWindow* getExportDialog() const noexcept { return exportDialog.get(); }
    juce::FileChooser* getPresetFileChooser() const noexcept { return presetFileChooser.get(); }

private:
    void showStartSelection();
    void connectButtons();
    void showSelectedPreset();
    void showPresetMessage (const juce::String& title, const juce::String& text);
    // A per-user file that could not be written: the change was not kept.
    void showWriteFailure (const juce::File& file);
    void returnKeyboardFocus();
    void saveDialogClosed (int result);
    void exportDialogClosed (int result, MasterPreset preset);

    EditorContext& context;
    MasterPresetLibrary& masterPresets;
    ModulePresetSelection& presetSelection;
    TopBar& topBar;
    // The open save and export dialogs and the last chooser; each dialog's callback knows its own
    // by number, so a late one of a replaced dialog does nothing.
    std::unique_ptr<juce::AlertWindow> saveDialog, exportDialog;
    int saveDialogsOpened = 0, exportDialogsOpened = 0;
    std::unique_ptr<juce::FileChooser> presetFileChooser;
    DesktopWindowCloser presetWindows;
    juce::Component::SafePointer<juce::Component> presetFocusTarget;
    std::unique_ptr<RightClickReset> browserReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPresetBrowser)
};
