#include "presets/MasterPresetLibrary.h"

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
    defaultPreset = makeDefaultMasterPreset (tree);
    userPresets = loadUserPresets();
    favoritePresets = loadFavoritePresets();
    selectedPresetName.clear();
    steppedPosition = -1;
}

const MasterPreset* MasterPresetLibrary::findMasterPreset (const juce::String& name) const
{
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

    int current = juce::isPositiveAndBelow (steppedPosition, n) && names[steppedPosition] == selectedPresetName
                      ? steppedPosition
                      : names.indexOf (selectedPresetName);
    if (current < 0)
        current = delta > 0 ? -1 : 0;

    int next = (current + delta) % n;
    if (next < 0)
        next += n;

    if (selectMasterPreset (names[next], selection))
        steppedPosition = next;
}

bool MasterPresetLibrary::selectFirstMatchingPreset()
{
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

void MasterPresetLibrary::toggleFavorite()
{
    if (selectedPresetName.isEmpty())
        return;

    const int index = favoritePresets.indexOf (selectedPresetName);
    if (index >= 0)
        favoritePresets.remove (index);
    else
        favoritePresets.add (selectedPresetName);

    saveFavoritePresets (favoritePresets);
}

MasterPresetLibrary::AddResult
MasterPresetLibrary::saveCurrentStateAsNewMasterPreset (const juce::String& name,
                                                        const ModulePresetSelection& selection)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return AddResult::emptyName;

    const auto unique = makeUniqueUserName (trimmed);
    userPresets.push_back (captureMasterPreset (tree, unique, selection.getShownIndex (PresetModule::control),
                                                selection.getShownIndex (PresetModule::character),
                                                selection.getShownIndex (PresetModule::atmosphere),
                                                selection.getShownIndex (PresetModule::texture)));
    saveUserPresets (userPresets);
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
    userPresets.push_back (imported);
    saveUserPresets (userPresets);
    selectMasterPreset (imported.name, selection);
    return AddResult::added;
}

const MasterPreset* MasterPresetLibrary::getSelectedUserPreset() const
{
    const auto* preset = findMasterPreset (selectedPresetName);
    return preset != nullptr && preset->isUser ? preset : nullptr;
}

bool MasterPresetLibrary::deleteSelectedPreset()
{
    if (getSelectedUserPreset() == nullptr)
        return false;

    const auto name = selectedPresetName;
    userPresets.erase (std::remove_if (userPresets.begin(), userPresets.end(),
                                       [&name] (const MasterPreset& p) { return p.name == name; }),
                       userPresets.end());
    saveUserPresets (userPresets);
    selectedPresetName.clear();
    steppedPosition = -1;
    return true;
}

juce::String MasterPresetLibrary::makeUniqueUserName (const juce::String& name) const
{
    const auto taken = [this] (const juce::String& candidate)
    {
        return candidate == defaultPreset.name ||
               std::any_of (userPresets.begin(), userPresets.end(),
                            [&candidate] (const MasterPreset& p) { return p.name == candidate; });
    };

    if (!taken (name))
        return name;
    for (int suffix = 2;; ++suffix)
    {
        const auto candidate = name + " (" + juce::String (suffix) + ")";
        if (!taken (candidate))
            return candidate;
    }
}
