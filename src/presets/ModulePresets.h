#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/MasterPreset.h"

#include <array>
#include <functional>

// The five module frames that carry a preset selector, in the order they are built.
enum class PresetModule
{
    control = 0,
    character,
    atmosphere,
    texture,
    motion
};

constexpr int numPresetModules = 5;

// The module preset list of one frame; built once per process and never changed.
// Entry names equal the choice names of the parameter each entry sets.
const std::vector<ModulePreset>& getModulePresets (PresetModule module);

// Index of the first entry whose values all match the current parameters, or -1.
int findMatchingModulePreset (juce::AudioProcessorValueTreeState& tree, const std::vector<ModulePreset>& presets);

// Sets entry 0 of all five lists, as a new processor holds them before a host first reads it.
// Without gestures: no host is listening yet.
void applyInitialModulePresets (juce::AudioProcessorValueTreeState& tree);

// What the five module preset selectors show, and the rule by which showing an entry
// applies it: a selector whose shown entry changes applies that module preset at once,
// one that already shows the entry applies nothing, and an index outside the list
// leaves the selector empty (-1) without applying anything. Frames start on entry 0.
class ModulePresetSelection
{
public:
    explicit ModulePresetSelection (juce::AudioProcessorValueTreeState& tree);

    int getShownIndex (PresetModule module) const noexcept;

    // Returns true when a module preset was applied.
    bool showEntry (PresetModule module, int index);

    // Shows in each selector its first entry that matches the current parameters,
    // applying nothing; a selector without a match keeps what it shows.
    void syncToParameters();

    // Called after the shown index of a module changed (the editor mirrors it on its selector).
    std::function<void (PresetModule, int)> onShownEntryChanged;

private:
    juce::AudioProcessorValueTreeState& tree;
    std::array<int, numPresetModules> shown{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePresetSelection)
};

// Selecting a master preset: the Control, Character, Atmosphere and Texture selectors are
// set to the preset's indices and those module presets are applied (also where a selector
// already showed the entry; an index outside a list empties it and applies nothing), then
// the 32 captured parameters take the preset's values or their defaults.
void applyMasterPreset (juce::AudioProcessorValueTreeState& tree, const MasterPreset& preset,
                        ModulePresetSelection& selection);
