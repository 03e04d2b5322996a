/*
 * Keeps one editor's master-preset state in memory and sends every change to the user files
 * through UserSettings::updateUserJsonArray: its callback edits the array as it stands on disk,
 * and the copy it wrote then replaces the in-memory list. Lookup, browsing and matching share one
 * order, built by getAllMasterPresetNames: "Default", then the user presets, then the factory
 * presets. Selecting applies a preset through applyMasterPreset and records selectedPresetName.
 * steppedPosition remembers the index a step reached, so stepping from a name listed twice moves
 * on instead of finding its first copy again; every other kind of selection resets it to -1.
 */
#include "presets/MasterPresetLibrary.h"

#include "core/JsonReader.h"
#include "core/UserSettings.h"
#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"

#include <algorithm>

MasterPresetLibrary::MasterPresetLibrary (juce::AudioProcessorValueTreeState& t)
    : tree (t), defaultPreset (makeDefaultMasterPreset (t)), userPresets (loadUserPresets()),
      favoritePresets (loadFavoritePresets())
{
}

void MasterPresetLibrary::reload()
{
    // Rebuilt as well, so "Default" follows the tree's current parameter defaults.
    defaultPreset = makeDefaultMasterPreset (tree);
    userPresets = loadUserPresets();
    favoritePresets = loadFavoritePresets();
    // The reread list may no longer hold the selected name, and an old steppedPosition could point
    // at a different preset.
    selectedPresetName.clear();
    steppedPosition = -1;
}

const MasterPreset* MasterPresetLibrary::findMasterPreset (const juce::String& name) const
{
    // "Default" is tested first, so no other record under that name is ever found here;
    // makeUniqueUserName refuses that name for user presets.
    if (defaultPreset.name == name)
        return &defaultPreset;

    for (const auto& preset : userPresets)
        if (preset.name == name)
            return &preset;

    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return &preset;

    return nullptr;
}

juce::StringArray MasterPresetLibrary::getAllMasterPresetNames() const
{
    juce::StringArray names;
    // The list always begins with "Default", so it never has fewer than one name; the modulo in
    // stepMasterPreset depends on that.
    names.add (defaultPreset.name);
    for (const auto& preset : userPresets)
        names.add (preset.name);
    for (const auto& preset : getFactoryPresets())
        names.add (preset.name);
    return names;
}

bool MasterPresetLibrary::selectMasterPreset (const juce::String& name, ModulePresetSelection& selection)
{
    const auto* preset = findMasterPreset (name);
    if (preset == nullptr)
        return false;

    // Applying may not touch the lists, but keep a copy so the record cannot move under us.
    const MasterPreset chosen = *preset;
    applyMasterPreset (tree, chosen, selection);
    // Re-applying keeps the place a step reached.
    if (name != selectedPresetName)
        steppedPosition = -1;
    selectedPresetName = name;
    return true;
}

void MasterPresetLibrary::stepMasterPreset (int delta, ModulePresetSelection& selection)
{
    const auto names = getAllMasterPresetNames();
    const int n = names.size();

    // Prefers steppedPosition while it still names the selection. With names ["Default", "A", "A",
    // "B"] and a step that landed on index 2, indexOf would give 1, and the next +1 step would
    // land on 2 again.
    int current = juce::isPositiveAndBelow (steppedPosition, n) && names[steppedPosition] == selectedPresetName
                      ? steppedPosition
                      : names.indexOf (selectedPresetName);
    // No usable current name: +1 goes to index 0, and -1 starts from 0 so that the wrap below
    // gives n-1.
    if (current < 0)
        current = delta > 0 ? -1 : 0;

    // C++ % keeps the sign of the dividend, so -1 % 4 is -1, and the next line turns it into 3.
    int next = (current + delta) % n;
    if (next < 0)
        next += n;

    // Set after selectMasterPreset, which has just reset steppedPosition to -1 if the name
    // changed.
    if (selectMasterPreset (names[next], selection))
        steppedPosition = next;
}

bool MasterPresetLibrary::selectFirstMatchingPreset()
{
    // Looks each name up rather than walking the lists, so a name listed twice resolves to its
    // first record, the one that selecting would apply.
    for (const auto& name : getAllMasterPresetNames())
    {
        const auto* preset = findMasterPreset (name);
        if (preset != nullptr && matchesCurrentParameters (tree, preset->values))
        {
            selectedPresetName = preset->name;
            steppedPosition = -1;
            return true;
        }
    }
    selectedPresetName.clear();
    steppedPosition = -1;
    return false;
}

bool MasterPresetLibrary::toggleFavorite()
{
    // With nothing selected there is nothing to toggle; it reports success because no write
    // failed.
    if (selectedPresetName.isEmpty())
        return true;

    const auto name = selectedPresetName;
    // The direction comes from the in-memory list, but the callback checks the file. If the file
    // already holds the name when adding, or lacks it when removing, the callback returns false
    // and nothing is written.
    const bool adding = !favoritePresets.contains (name);
    juce::Array<juce::var> written;
    const bool stored = UserSettings::updateUserJsonArray (
        getFavoritePresetsFile(),
        [&name, adding] (juce::Array<juce::var>& entries)
        {
            for (int i = 0; i < entries.size(); ++i)
            {
                // Only scalar elements are compared, the same elements that favoritesFromVar reads
                // as names.
                if (JsonReader::isScalar (entries.getReference (i)) && entries.getReference (i).toString() == name)
                {
                    // Only this first copy is removed; returning true asks for the write.
                    if (!adding)
                        entries.remove (i);
                    return !adding;
                }
            }
            if (adding)
                entries.add (name);
            return adding;
        },
        &written);
    if (!stored)
        return false;

    // Nothing written (the file already had it as asked, or is empty now): as the file holds it.
    favoritePresets = written.isEmpty() ? loadFavoritePresets() : favoritesFromVar (juce::var (written));
    return true;
}

// Each entry is parsed by masterPresetFromVar, so every record comes back as a user preset with no
// category.
void MasterPresetLibrary::takeUserPresets (const juce::Array<juce::var>& entries)
{
    userPresets.clear();
    for (const auto& entry : entries)
        userPresets.push_back (masterPresetFromVar (entry));
}

juce::String MasterPresetLibrary::storeNewUserPreset (MasterPreset preset)
{
    juce::Array<juce::var> written;
    const bool stored = UserSettings::updateUserJsonArray (
        getMasterPresetsFile(),
        [this, &preset] (juce::Array<juce::var>& entries)
        {
            // Unique among the names the file holds now, which may include another instance's.
            const auto base = preset.name;
            const auto taken = [this, &entries] (const juce::String& candidate)
            {
                // Checked against the file's entries, not userPresets, so names added by another
                // instance count as taken.
                if (candidate == defaultPreset.name)
                    return true;
                for (const auto& entry : entries)
                    if (masterPresetFromVar (entry).name == candidate)
                        return true;
                return false;
            };
            // Suffixes count from 2 on the incoming name: "Mix", with "Mix" and "Mix (2)" in the
            // file, becomes "Mix (3)". The lambda holds preset by reference, so the return below
            // sees the final name.
            for (int suffix = 2; taken (preset.name); ++suffix)
                preset.name = base + " (" + juce::String (suffix) + ")";
            // The callback always returns true, so a successful update always writes, and written
            // holds the whole new list.
            entries.add (masterPresetToVar (preset));
            return true;
        },
        &written);
    // An empty name means failure for both callers; each one refuses empty names before calling,
    // so a stored preset always has a name.
    if (!stored)
        return {};

    takeUserPresets (written);
    return preset.name;
}

MasterPresetLibrary::AddResult
MasterPresetLibrary::saveCurrentStateAsNewMasterPreset (const juce::String& name,
                                                        const ModulePresetSelection& selection)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return AddResult::emptyName;

    // The name is made unique against the in-memory list first, then again against the file inside
    // storeNewUserPreset, which may add another suffix; the name it returns is the one selected.
    const auto unique = storeNewUserPreset (captureMasterPreset (
        tree, makeUniqueUserName (trimmed), selection.getShownIndex (PresetModule::control),
        selection.getShownIndex (PresetModule::character), selection.getShownIndex (PresetModule::atmosphere),
        selection.getShownIndex (PresetModule::texture)));
    if (unique.isEmpty())
        return AddResult::writeFailed;

    // Recorded without applying, because the parameters already hold the values just captured.
    selectedPresetName = unique;
    steppedPosition = -1;
    return AddResult::added;
}

MasterPresetLibrary::AddResult MasterPresetLibrary::addImportedPreset (const MasterPreset& preset,
                                                                       ModulePresetSelection& selection)
{
    if (preset.name.isEmpty())
        return AddResult::emptyName;

    auto imported = preset;
    imported.name = makeUniqueUserName (preset.name);
    imported.isUser = true;
    imported.category = {};
    // storeNewUserPreset takes its own copy and may add a suffix; its result replaces the name and
    // is empty on failure.
    imported.name = storeNewUserPreset (imported);
    if (imported.name.isEmpty())
        return AddResult::writeFailed;

    // Selects by the stored name, which now finds the record that takeUserPresets rebuilt, and
    // applies its indices and values.
    selectMasterPreset (imported.name, selection);
    return AddResult::added;
}

const MasterPreset* MasterPresetLibrary::getSelectedUserPreset() const
{
    const auto* preset = findMasterPreset (selectedPresetName);
    // Resolves the name in the same order as selecting does, so delete and export act on the
    // record that selecting would apply; null when nothing is selected.
    return preset != nullptr && preset->isUser ? preset : nullptr;
}

MasterPresetLibrary::DeleteResult MasterPresetLibrary::deleteSelectedPreset()
{
    if (getSelectedUserPreset() == nullptr)
        return DeleteResult::notAUserPreset;

    const auto name = selectedPresetName;
    juce::Array<juce::var> written;
    const bool stored = UserSettings::updateUserJsonArray (
        getMasterPresetsFile(),
        [&name] (juce::Array<juce::var>& entries)
        {
            const auto before = entries.size();
            // Walks backwards so that removing an element does not shift the ones still to be
            // checked; every entry with the name is removed, copies added by other instances
            // included.
            for (int i = entries.size(); --i >= 0;)
                if (masterPresetFromVar (entries.getReference (i)).name == name)
                    entries.remove (i);
            // No match returns false, which skips the write and leaves written empty.
            return entries.size() != before;
        },
        &written);
    if (!stored)
        return DeleteResult::writeFailed;

    // Nothing written: another instance had deleted it already.
    if (written.isEmpty())
        userPresets = loadUserPresets();
    else
        takeUserPresets (written);
    selectedPresetName.clear();
    steppedPosition = -1;
    return DeleteResult::deleted;
}

juce::String MasterPresetLibrary::makeUniqueUserName (const juce::String& name) const
{
    // Tests only the in-memory list; storeNewUserPreset repeats the test against the file.
    const auto taken = [this] (const juce::String& candidate)
    {
        return candidate == defaultPreset.name ||
               std::any_of (userPresets.begin(), userPresets.end(),
                            [&candidate] (const MasterPreset& p) { return p.name == candidate; });
    };

    if (!taken (name))
        return name;
    // Ends: at most userPresets.size() + 1 names are taken, so among that many + 1 distinct
    // suffixed candidates one is free.
    for (int suffix = 2;; ++suffix)
    {
        const auto candidate = name + " (" + juce::String (suffix) + ")";
        if (!taken (candidate))
            return candidate;
    }
}
