#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/GlidingValue.h"

class PowerDrive;
class VoiceFilter;
class PitchStereo;

// The Texture (Power) module for one block: runs the stage of the preset type on the block,
// then the module gain. The three stages and the gain are the caller's own members; the caller
// prepares the gain with the rate, so a gain change glides over 20 ms instead of jumping.
//   presetType: 0 "Amber Drive", 1 "Telephone", 2 "Stage Width", 3 "Analog Tape",
//               4 "Grit Amp", 5 "Warm Body"; any other value is "Amber Drive".
//   amount and intensity: percent, 0..100; gainDb: the module gain in dB, -100 dB or less is
//   silence, NaN keeps the gain it had.
// When inactive nothing happens, not even the gain.
void applyPowerStage (const juce::dsp::ProcessContextReplacing<float>& context, PowerDrive& drive,
                      VoiceFilter& telephone, PitchStereo& width, GlidingValue& moduleGain, bool active, int presetType,
                      float amount, float intensity, float gainDb) noexcept;

// Kept while callers move to the prepare/process contract.
void applyPowerStage (juce::AudioBuffer<float>& buffer, PowerDrive& drive, VoiceFilter& telephone, PitchStereo& width,
                      bool active, int presetType, float amount, float intensity, float gainDb) noexcept;
