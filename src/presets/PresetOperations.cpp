/*
 * Converts between the processor's parameters and preset records: the fixed list of captured
 * identifiers, reading in each parameter's own units, guarded writing, capturing the current or
 * default state, applying module and master presets, and comparing within a tolerance. Each read
 * goes through convertFrom0to1 and each write through writeParameterValue, so stored values are
 * plain units and reach the host normalised, inside a gesture. Identifiers the tree lacks are
 * skipped when capturing or applying but make matchesCurrentParameters fail.
 */
#include "presets/PresetOperations.h"

#include "core/ParamIDs.h"

#include <algorithm>
#include <cmath>

const std::vector<juce::String>& getPresetParameterIds()
{
    // 32 identifiers; their order is the order in which values are captured and in which
    // applyMasterPresetValues writes them.
    static const std::vector<juce::String> ids{
        ParamIDs::controlCompressorMacro, ParamIDs::controlColorAmount,
        ParamIDs::controlDeesserAmount,   ParamIDs::controlDeesserFreq,
        ParamIDs::controlGainDb,          ParamIDs::characterLowGain,
        ParamIDs::characterMidGain,       ParamIDs::characterHighGain,
        ParamIDs::characterLowCut,        ParamIDs::characterHighCut,
        ParamIDs::characterGainDb,        ParamIDs::characterAirGain,
        ParamIDs::characterAirVintage,    ParamIDs::atmosphereReverbAmount,
        ParamIDs::atmosphereReverbDecay,  ParamIDs::atmosphereReverbOn,
        ParamIDs::atmosphereGainDb,       ParamIDs::atmosphereLowCut,
        ParamIDs::atmosphereHighCut,      ParamIDs::atmosphereReverbDucking,
        ParamIDs::atmosphereDelayAmount,  ParamIDs::atmosphereDelayRate,
        ParamIDs::atmosphereDelayStereo,  ParamIDs::atmosphereDelayOn,
        ParamIDs::atmosphereDelayDucking, ParamIDs::powerAmount,
        ParamIDs::powerPostAtmosphere,    ParamIDs::powerGainDb,
        ParamIDs::powerIntensity,         ParamIDs::motionAmount,
        ParamIDs::motionIntensity,        ParamIDs::motionBusMix,
    };
    return ids;
}

float getCurrentParameterValue (const juce::RangedAudioParameter& parameter)
{
    // getValue is normalised to 0..1; the conversion gives the plain value, such as decibels, that
    // presets store.
    return parameter.convertFrom0to1 (parameter.getValue());
}

float getDefaultParameterValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

bool writeParameterValue (juce::RangedAudioParameter& parameter, float value)
{
    // The range's clamp lets NaN through, and a NaN parameter would reach the audio thread.
    if (!std::isfinite (value))
        return false;

    // A gesture of its own, so a host recording touch automation takes a preset's values too.
    parameter.beginChangeGesture();
    // convertTo0to1 clamps to the range, so an out-of-range finite value lands on the nearer end.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
    return true;
}

MasterPreset captureMasterPreset (juce::AudioProcessorValueTreeState& tree, const juce::String& name, int controlIndex,
                                  int characterIndex, int atmosphereIndex, int powerIndex)
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = true;
    preset.controlPresetIndex = controlIndex;
    preset.characterPresetIndex = characterIndex;
    preset.atmospherePresetIndex = atmosphereIndex;
    preset.powerPresetIndex = powerIndex;

    // Only parameters the tree has get an entry.
    for (const auto& id : getPresetParameterIds())
        if (auto* parameter = tree.getParameter (id))
            preset.values.push_back ({id, getCurrentParameterValue (*parameter)});

    return preset;
}

MasterPreset makeDefaultMasterPreset (juce::AudioProcessorValueTreeState& tree)
{
    MasterPreset preset;
    // isUser stays unset, so getSelectedUserPreset never returns this record and it cannot be
    // deleted.
    preset.name = "Default";

    for (const auto& id : getPresetParameterIds())
        if (auto* parameter = tree.getParameter (id))
            preset.values.push_back ({id, getDefaultParameterValue (*parameter)});

    return preset;
}

void applyModulePreset (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset)
{
    // Unknown identifiers are skipped, and a non-finite value is dropped without any fallback,
    // unlike in applyMasterPresetValues.
    for (const auto& entry : preset.values)
        if (auto* parameter = tree.getParameter (entry.id))
            writeParameterValue (*parameter, entry.value);
}

void applyMasterPresetValues (juce::AudioProcessorValueTreeState& tree, const MasterPreset& preset)
{
    for (const auto& id : getPresetParameterIds())
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            continue;

        // find_if takes the first entry with the id, so later repeats in a stored preset are
        // ignored.
        const auto entry = std::find_if (preset.values.begin(), preset.values.end(),
                                         [&id] (const ParameterValue& v) { return v.id == id; });

        // A missing or non-finite entry falls back to the default, so every captured parameter
        // ends up defined: a preset with no delay entries puts the delay back to its defaults.
        if (entry == preset.values.end() || !writeParameterValue (*parameter, entry->value))
            writeParameterValue (*parameter, getDefaultParameterValue (*parameter));
    }
}

bool matchesCurrentParameters (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterValue>& values)
{
    // An empty list matches.
    for (const auto& entry : values)
    {
        auto* parameter = tree.getParameter (entry.id);
        if (parameter == nullptr)
            return false;

        // Written as "within" rather than "not beyond", so a NaN entry never matches.
        const float difference = std::abs (getCurrentParameterValue (*parameter) - entry.value);
        // The tolerance is in plain units: a stored decay of 1.2 matches 1.2005 but not 1.202.
        if (!(difference <= 0.001f))
            return false;
    }
    return true;
}
