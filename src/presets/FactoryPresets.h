#pragma once

#include "presets/MasterPreset.h"

// The 29 captured values a factory row supplies, in captured order. The other three
// (atmosphere_reverb_on 1, power_post_atmosphere 0, motion_bus_mix 0) are the same in
// every factory preset and are set by addFactoryPreset itself.
struct FactoryPresetValues
{
    float compressorMacro, colorAmount, deesserAmount, deesserFreq, controlGainDb;
    float lowGain, midGain, highGain, lowCut, highCut, characterGainDb, airGain;
    bool airVintage;
    float reverbAmount, reverbDecay;
    float atmosphereGainDb, atmosphereLowCut, atmosphereHighCut, reverbDucking, delayAmount;
    int delayRate;
    bool delayStereo, delayOn;
    float delayDucking, powerAmount;
    float powerGainDb, powerIntensity, motionAmount, motionIntensity;
};

// Appends one factory preset: not a user preset, no author, the 32 captured values in order.
void addFactoryPreset (std::vector<MasterPreset>& list, const juce::String& category, const juce::String& name,
                       int controlIndex, int characterIndex, int atmosphereIndex, int powerIndex,
                       const FactoryPresetValues& values);

// Appends the 49 factory presets in menu order.
void buildFactoryPresets (std::vector<MasterPreset>& list);

// The process-wide factory list, built on first use.
const std::vector<MasterPreset>& getFactoryPresets();
