#include "chain/TextureStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/blocks/DspUtils.h"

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

TextureStage::TextureStage (const ParameterReader& p) : params (p) {}

void TextureStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    drive.prepare (processSpec);
    telephone.prepare (processSpec);
    telephone.loadTelephonePreset();
    width.prepare (processSpec);
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    fade.prepare (processSpec.sampleRate);
    moduleGain.prepare (processSpec.sampleRate);
}

void TextureStage::reset() noexcept
{
    drive.reset();
    telephone.reset();
    width.reset();
    fade.restart();
    moduleGain.reset();
}

void TextureStage::process (juce::AudioBuffer<float>& buffer, Position position) noexcept
{
    if (position == Position::beforeMotion)
    {
        blockSettings = {params.get (ParamIndex::powerActive) >= 0.5f,
                         dsp::choiceIndex (params.get (ParamIndex::powerPresetType), 6),
                         params.get (ParamIndex::powerAmount), params.get (ParamIndex::powerIntensity),
                         params.get (ParamIndex::powerGainDb)};
        afterAtmosphere = params.get (ParamIndex::powerPostAtmosphere) > 0.5f;
    }

    if (afterAtmosphere != (position == Position::afterAtmosphere))
        return;

    auto active = blockSettings;
    active.active = true;
    chain::runSwitched (
        fade, blockSettings.active, 0, buffer, dryScratch,
        [this, &active] (juce::AudioBuffer<float>& b) { process (b, active); },
        [this]
        {
            drive.reset();
            telephone.reset();
            width.reset();
            moduleGain.reset();
        });
}

void TextureStage::process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    // A host may hand over an empty block: nothing to play, nothing to move on.
    if (!settings.active || buffer.getNumSamples() == 0)
        return;

    switch (settings.presetType)
    {
    case 1:
        telephone.setEnabled (settings.amount > 0.0f);
        telephone.setMix (settings.amount);
        telephone.setIntensity (settings.intensity);
        chain::processInPlace (telephone, buffer);
        break;

    case 2:
        width.setEnabled (settings.amount > 0.0f);
        width.setMix (settings.amount);
        width.setDepth (settings.intensity);
        chain::processInPlace (width, buffer);
        break;

    default:
        drive.setType (driveVoicingFor (settings.presetType));
        drive.setMix (settings.amount);
        drive.setIntensity (settings.intensity);
        chain::processInPlace (drive, buffer);
        break;
    }

    // A NaN gain would poison every stage after this one; keep the gain it had.
    if (!std::isnan (settings.gainDb))
        moduleGain.setTarget (dsp::dbToGain (settings.gainDb));
    moduleGain.applyGain (juce::dsp::AudioBlock<float> (buffer));
}
