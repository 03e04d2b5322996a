#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/MasterPreset.h"
#include "presets/ModulePresets.h"

// The master-preset state of one editor: the "Default" record, the user presets, the
// favourites and the selected name, with the browsing operations the top bar and the
// preset menu start. Dialogs and menus stay in the views; this holds what they change.
class MasterPresetLibrary
{
public:
    static constexpr int maxUserPresets = 30;

    // Builds the "Default" record and reads the user presets and favourites.
    explicit MasterPresetLibrary (juce::AudioProcessorValueTreeState& tree);

    // Reads the user presets and favourites again and drops the selection, as each new editor
    // does: another instance may have written the files since.
    void reload();

    const MasterPreset& getDefaultPreset() const noexcept { return defaultPreset; }
    const std::vector<MasterPreset>& getUserPresets() const noexcept { return userPresets; }
    const juce::StringArray& getFavoritePresets() const noexcept { return favoritePresets; }
    const juce::String& getSelectedPresetName() const noexcept { return selectedPresetName; }

    // "Default" first, then the user presets, then the factory presets; the first equal name wins.
    const MasterPreset* findMasterPreset (const juce::String& name) const;
    // The browsing order: "Default", user presets, factory presets.
    juce::StringArray getAllMasterPresetNames() const;

    // Applies the preset of that name (module selectors first, then its values) and selects
    // it; a name no preset has changes nothing and returns false.
    bool selectMasterPreset (const juce::String& name, ModulePresetSelection& selection);
    // Selects the previous (-1) or next (+1) preset in browsing order, wrapping around. It steps
    // from the position it last stepped to, so a name listed twice does not hold it in place.
    void stepMasterPreset (int delta, ModulePresetSelection& selection);
    // Start-up in a plug-in: selects, without applying anything, the first preset in browsing
    // order whose values match the current parameters. Returns false, with nothing selected,
    // when none does.
    bool selectFirstMatchingPreset();

    bool isFavorite (const juce::String& name) const { return favoritePresets.contains (name); }
    // Adds or removes (its first copy) the selected name in the favourites file as it stands
    // (another instance may have changed it) and takes that list in. False when the write
    // failed: then nothing changes, in memory as on disk.
    bool toggleFavorite();

    // The limit test of save and import, made when the operation starts (before its dialog
    // or chooser opens); at 30 or more the view shows the limit message instead. Confirming
    // the dialog or choosing the file later does not test again.
    bool canAddUserPreset() const noexcept { return static_cast<int> (userPresets.size()) < maxUserPresets; }

    enum class AddResult
    {
        added,
        emptyName,
        writeFailed // the file could not be written: nothing was added or selected
    };

    // Every change of the user presets is made to the file as it stands at that moment (another
    // instance may have written it since), under its lock, and the list then written is the one
    // this library holds. A failed write changes nothing, in memory as on disk.

    // The save dialog's confirmation: captures the current parameters under the trimmed name
    // (made unique, see makeUniqueUserName, also against the file's names) with the selectors'
    // shown indices, stores it and selects it (nothing is applied).
    AddResult saveCurrentStateAsNewMasterPreset (const juce::String& name, const ModulePresetSelection& selection);
    // The import chooser's result: appends the preset under a unique name, stores the list, then
    // selects (and applies) it. A preset without a name is refused.
    AddResult addImportedPreset (const MasterPreset& preset, ModulePresetSelection& selection);

    // A name that neither "Default" nor a user preset has: the name itself, else with " (2)",
    // " (3)" and so on appended. A preset under a taken name could never be found by its name,
    // and deleting the older one would erase both. Factory names may be shared (the user
    // preset then hides the factory one).
    juce::String makeUniqueUserName (const juce::String& name) const;

    // The selected preset when it is a user preset (what delete and export act on).
    const MasterPreset* getSelectedUserPreset() const;
    enum class DeleteResult
    {
        deleted,
        notAUserPreset, // the selected name does not find a user preset
        writeFailed     // the file could not be written: the preset stays, still selected
    };

    // Removes every user preset with the selected name and clears the selection.
    DeleteResult deleteSelectedPreset();

private:
    // Adds the preset to the file's list under a name unique there; its stored name, or an
    // empty one when the write failed.
    juce::String storeNewUserPreset (MasterPreset preset);
    // The file's list, as one update left it, becomes this library's.
    void takeUserPresets (const juce::Array<juce::var>& entries);

    juce::AudioProcessorValueTreeState& tree;
    MasterPreset defaultPreset;
    std::vector<MasterPreset> userPresets;
    juce::StringArray favoritePresets;
    juce::String selectedPresetName;
    // Where the last step landed in the browsing order; -1 after any other selection.
    int steppedPosition = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPresetLibrary)
};
