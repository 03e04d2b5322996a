#include "dsp/PowerStage.h"

#include "dsp/DspUtils.h"
#include "dsp/PitchStereo.h"
#include "dsp/PowerDrive.h"
#include "dsp/VoiceFilter.h"

#include <cmath>

namespace
{
// Preset types that use the drive, mapped to the drive's voicings.
int driveVoicingFor (int presetType) noexcept
{
    switch (presetType)
    {
    case 3:
        return 1; // Analog Tape
    case 4:
        return 2; // Grit Amp
    case 5:
        return 3; // Warm Body
    default:
        return 0; // Amber Drive, also for unknown types
    }
}
} // namespace

void applyPowerStage (const juce::dsp::ProcessContextReplacing<float>& context, PowerDrive& drive,
                      VoiceFilter& telephone, PitchStereo& width, GlidingValue& moduleGain, bool active, int presetType,
                      float amount, float intensity, float gainDb) noexcept
{
    if (!active || context.isBypassed)
        return;

    switch (presetType)
    {
    case 1:
        telephone.setEnabled (amount > 0.0f);
        telephone.setMix (amount);
        telephone.setIntensity (intensity);
        telephone.process (context);
        break;

    case 2:
        width.setEnabled (amount > 0.0f);
        width.setMix (amount);
        width.setDepth (intensity);
        width.process (context);
        break;

    default:
        drive.setType (driveVoicingFor (presetType));
        drive.setMix (amount);
        drive.setIntensity (intensity);
        drive.process (context);
        break;
    }

    // A NaN gain would poison every stage after this one; keep the level as it is.
    if (!std::isnan (gainDb))
        moduleGain.setTarget (dsp::dbToGain (gainDb));

    moduleGain.applyGain (context.getOutputBlock());
}

void applyPowerStage (juce::AudioBuffer<float>& buffer, PowerDrive& drive, VoiceFilter& telephone, PitchStereo& width,
                      bool active, int presetType, float amount, float intensity, float gainDb) noexcept
{
    // A fresh gain takes its first value at once: the gain jumps, as this form always did.
    GlidingValue jumpingGain{1.0f};
    juce::dsp::AudioBlock<float> block (buffer);
    applyPowerStage (juce::dsp::ProcessContextReplacing<float> (block), drive, telephone, width, jumpingGain, active,
                     presetType, amount, intensity, gainDb);
}
