#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One stored parameter setting, in the parameter's own units (dB, percent, Hz,
// seconds, a choice index, 0 or 1 for a switch, 0..1 for a cut knob).
struct ParameterValue
{
    juce::String id;
    float value = 0.0f;
};

// One entry of a module frame's preset selector.
struct ModulePreset
{
    juce::String name;
    std::vector<ParameterValue> values;
};

// A whole-voice setting. The name is its identity: lookups compare it exactly.
struct MasterPreset
{
    juce::String name;
    juce::String category; // factory menu category; empty for user presets and "Default"
    bool isUser = false;
    juce::String author; // carried by imported files only
    std::vector<ParameterValue> values;

    // Indices into the module preset lists; -1 means the selector showed nothing.
    int controlPresetIndex = 0;
    int characterPresetIndex = 0;
    int atmospherePresetIndex = 0;
    int powerPresetIndex = 0; // the Texture module (parameters prefixed power_)
};
