#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/MasterPreset.h"

// The 32 parameters a master preset captures, in their fixed order.
const std::vector<juce::String>& getPresetParameterIds();

// A parameter's current and default values in its own units (clamped and snapped by its range).
float getCurrentParameterValue (const juce::RangedAudioParameter& parameter);
float getDefaultParameterValue (const juce::RangedAudioParameter& parameter);

// Writes a value in natural units, snapped and clamped to the range, inside a host gesture of
// its own, and tells the host even when the value does not change. A non-finite value is not
// written; returns whether anything was written.
bool writeParameterValue (juce::RangedAudioParameter& parameter, float value);

// A user preset holding the current values of the captured parameters.
MasterPreset captureMasterPreset (juce::AudioProcessorValueTreeState& tree, const juce::String& name, int controlIndex,
                                  int characterIndex, int atmosphereIndex, int powerIndex);

// The "Default" record: the captured parameters at their defaults, all module indices 0.
MasterPreset makeDefaultMasterPreset (juce::AudioProcessorValueTreeState& tree);

// Writes each value in list order; unknown identifiers are skipped, a repeated one ends at its last entry.
void applyModulePreset (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset);

// Writes the 32 captured parameters from the preset: the first entry of each identifier
// wins, a parameter the preset does not list (or holds no usable value for) goes to its
// default. Other parameters and the module indices are left alone.
void applyMasterPresetValues (juce::AudioProcessorValueTreeState& tree, const MasterPreset& preset);

// True when every entry names a parameter whose current value lies within 0.001 of it.
// An empty list matches any state.
bool matchesCurrentParameters (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterValue>& values);
