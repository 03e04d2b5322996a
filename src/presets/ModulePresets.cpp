/*
 * Builds the five fixed module preset lists and tracks which entry each selector shows, applying
 * entries through applyModulePreset. The lists are a function-local static built on the first call
 * to getModulePresets and indexed by PresetModule, so their order must follow the enum.
 * ModulePresetSelection holds one shown index per module and reports each change through
 * onShownEntryChanged. showEntry applies an entry only when the shown index changes, while
 * syncToParameters only mirrors matches. applyMasterPreset sets the first four selectors and
 * writes the captured values last, so where both set a parameter, such as reverb decay, the master
 * value wins.
 */
#include "presets/ModulePresets.h"

#include "presets/PresetOperations.h"
#include "core/ParamIDs.h"

namespace
{
// One entry per choice of `id`, named after the choice and setting it.
std::vector<ModulePreset> makeChoicePresets (const juce::String& id, const juce::StringArray& names)
{
    std::vector<ModulePreset> presets;
    for (int i = 0; i < names.size(); ++i)
        presets.push_back ({names[i], {{id, static_cast<float> (i)}}});
    return presets;
}

std::vector<ModulePreset> makeAtmospherePresets()
{
    struct Row
    {
        const char* name;
        float decay;
    };
    // Each row gives a name and a decay in the parameter's own units; its place in the table
    // becomes the curve choice.
    static constexpr Row rows[] = {
        {"Close Quarters", 1.2f}, {"Shadow Hall", 2.0f}, {"Steel Bloom", 1.5f}, {"Clearwave", 1.8f},
        {"Stone Chamber", 1.5f},  {"Quick Bloom", 0.7f}, {"Glass Air", 2.0f},   {"Sunlit Hall", 2.0f},
        {"Everglow", 10.0f},      {"Full Bloom", 2.2f},  {"Open Space", 1.6f},  {"Old Tape", 1.4f},
        {"Whisper Space", 0.4f},  {"Cathedral", 10.0f},
    };

    std::vector<ModulePreset> presets;
    int curve = 0;
    for (const auto& row : rows)
        presets.push_back ({row.name,
                            {{ParamIDs::atmosphereReverbDecay, row.decay},
                             {ParamIDs::atmosphereReverbCurve, static_cast<float> (curve++)}}});
    return presets;
}
} // namespace

const std::vector<ModulePreset>& getModulePresets (PresetModule module)
{
    // The order must be control, character, atmosphere, texture, motion; the texture slot holds
    // the power preset type entries.
    static const std::array<std::vector<ModulePreset>, numPresetModules> lists{
        makeChoicePresets (ParamIDs::controlCompressorCurve,
                           {"Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk"}),
        makeChoicePresets (ParamIDs::characterEqCurve, {"Natural Balance", "Transparent", "Clarity", "Focus", "Contour",
                                                        "Heritage", "Crestline", "Amber Glow"}),
        makeAtmospherePresets(),
        makeChoicePresets (ParamIDs::powerPresetType,
                           {"Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body"}),
        makeChoicePresets (ParamIDs::motionPresetType, {"Twin Voice", "Wild Motion", "Shimmer", "Sweep"}),
    };
    // Unchecked index: module must be one of the five enumerators.
    return lists[static_cast<size_t> (module)];
}

int findMatchingModulePreset (juce::AudioProcessorValueTreeState& tree, const std::vector<ModulePreset>& presets)
{
    // The first match wins, so of two entries with equal values the lower index is reported.
    for (size_t i = 0; i < presets.size(); ++i)
        if (matchesCurrentParameters (tree, presets[i].values))
            return static_cast<int> (i);
    return -1;
}

void applyInitialModulePresets (juce::AudioProcessorValueTreeState& tree)
{
    // front() needs every list to be non-empty, which the fixed tables guarantee.
    for (int m = 0; m < numPresetModules; ++m)
        for (const auto& entry : getModulePresets (static_cast<PresetModule> (m)).front().values)
            if (auto* parameter = tree.getParameter (entry.id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (entry.value));
}

ModulePresetSelection::ModulePresetSelection (juce::AudioProcessorValueTreeState& t) : tree (t) {}

int ModulePresetSelection::getShownIndex (PresetModule module) const noexcept
{
    return shown[static_cast<size_t> (module)];
}

bool ModulePresetSelection::showEntry (PresetModule module, int index)
{
    const auto& presets = getModulePresets (module);
    // Any index outside the list, such as -1 or one past the end, becomes -1, so an already empty
    // selector given another bad index counts as unchanged.
    const bool inList = index >= 0 && index < static_cast<int> (presets.size());
    const int newIndex = inList ? index : -1;

    auto& current = shown[static_cast<size_t> (module)];
    // An unchanged entry fires no callback and applies nothing; applyMasterPreset handles that
    // case itself.
    if (newIndex == current)
        return false;

    current = newIndex;
    // The new index is stored before the callback runs, and the callback runs before the preset is
    // applied.
    if (onShownEntryChanged)
        onShownEntryChanged (module, newIndex);

    // An emptied selector reports -1, which applies nothing.
    if (!inList)
        return false;

    applyModulePreset (tree, presets[static_cast<size_t> (index)]);
    return true;
}

void ModulePresetSelection::syncToParameters()
{
    for (int m = 0; m < numPresetModules; ++m)
    {
        const auto module = static_cast<PresetModule> (m);
        const int match = findMatchingModulePreset (tree, getModulePresets (module));
        // No match keeps the current entry instead of emptying the selector; the callback fires
        // only on a real change.
        if (match < 0 || match == shown[static_cast<size_t> (m)])
            continue;

        shown[static_cast<size_t> (m)] = match;
        if (onShownEntryChanged)
            onShownEntryChanged (module, match);
    }
}

void applyMasterPreset (juce::AudioProcessorValueTreeState& tree, const MasterPreset& preset,
                        ModulePresetSelection& selection)
{
    // Motion takes no part in a master preset, and texture takes powerPresetIndex.
    const std::pair<PresetModule, int> wanted[] = {{PresetModule::control, preset.controlPresetIndex},
                                                   {PresetModule::character, preset.characterPresetIndex},
                                                   {PresetModule::atmosphere, preset.atmospherePresetIndex},
                                                   {PresetModule::texture, preset.powerPresetIndex}};
    for (const auto& [module, index] : wanted)
    {
        // A selector already showing the entry (or showing its first entry for want of a match) applies
        // nothing by itself, yet the master preset must still bring that module's sound back.
        const auto& presets = getModulePresets (module);
        // showEntry returns false both when nothing changed and when the index is out of range;
        // the bounds test here keeps the second case from applying anything.
        if (!selection.showEntry (module, index) && index >= 0 && index < static_cast<int> (presets.size()))
            applyModulePreset (tree, presets[static_cast<size_t> (index)]);
    }
    // Written last, so these values override whatever the module presets just set.
    applyMasterPresetValues (tree, preset);
}
