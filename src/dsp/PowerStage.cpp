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

void applyPowerStage (juce::AudioBuffer<float>& buffer, PowerDrive& drive, VoiceFilter& telephone, PitchStereo& width,
                      bool active, int presetType, float amount, float intensity, float gainDb) noexcept
{
    if (!active)
        return;

    switch (presetType)
    {
    case 1:
        telephone.setEnabled (amount > 0.0f);
        telephone.setMix (amount);
        telephone.setIntensity (intensity);
        telephone.process (buffer);
        break;

    case 2:
        width.setEnabled (amount > 0.0f);
        width.setMix (amount);
        width.setDepth (intensity);
        width.process (buffer);
        break;

    default:
        drive.setType (driveVoicingFor (presetType));
        drive.setMix (amount);
        drive.setIntensity (intensity);
        drive.process (buffer);
        break;
    }

    // A NaN gain would poison every stage after this one; keep the level as it is.
    const float gain = std::isnan (gainDb) ? 1.0f : dsp::dbToGain (gainDb);
    if (gain != 1.0f)
        buffer.applyGain (gain);
}
