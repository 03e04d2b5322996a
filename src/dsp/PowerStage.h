#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class PowerDrive;
class VoiceFilter;
class PitchStereo;

// The Texture (Power) module for one block: runs the stage of the preset type on the buffer,
// then the module gain. The three stages are the processor's own members.
//   presetType: 0 "Amber Drive", 1 "Telephone", 2 "Stage Width", 3 "Analog Tape",
//               4 "Grit Amp", 5 "Warm Body"; any other value is "Amber Drive".
//   amount and intensity: 0..100; gainDb: the module gain, -100 dB or less is silence.
// When inactive nothing happens, not even the gain.
void applyPowerStage (juce::AudioBuffer<float>& buffer, PowerDrive& drive, VoiceFilter& telephone, PitchStereo& width,
                      bool active, int presetType, float amount, float intensity, float gainDb) noexcept;
