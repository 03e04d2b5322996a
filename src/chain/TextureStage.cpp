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
    leavingScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    fade.prepare (processSpec.sampleRate);
    typeFade.prepare (processSpec.sampleRate);
    moduleGain.prepare (processSpec.sampleRate);
}

void TextureStage::reset() noexcept
{
    drive.reset();
    telephone.reset();
    width.reset();
    fade.restart();
    typeFade.restart();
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
            typeFade.restart();
            moduleGain.reset();
        });
}

int TextureStage::moduleOf (int presetType) noexcept
{
    return presetType == 1 || presetType == 2 ? presetType : 0;
}

void TextureStage::resetModule (int module) noexcept
{
    if (module == 1)
        telephone.reset();
    else if (module == 2)
        width.reset();
    else
        drive.reset();
}

void TextureStage::runModule (int module, juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    switch (module)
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
        // The drive's voicing follows the type only while the drive is the type's module.
        if (moduleOf (settings.presetType) == 0)
            drive.setType (driveVoicingFor (settings.presetType));
        drive.setMix (settings.amount);
        drive.setIntensity (settings.intensity);
        chain::processInPlace (drive, buffer);
        break;
    }
}

void TextureStage::process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    // A host may hand over an empty block: nothing to play, nothing to move on.
    if (!settings.active || buffer.getNumSamples() == 0)
        return;

    const int module = moduleOf (settings.presetType);
    // The width's delayed copy first fills its line.
    if (typeFade.setWay (module, module == 2 ? width.getDelayLineLength() : 0))
        resetModule (module);
    if (typeFade.isFading())
    {
        const int n = buffer.getNumSamples();
        juce::AudioBuffer<float> leaving (leavingScratch.getArrayOfWritePointers(), 2, 0, n);
        for (int ch = 0; ch < 2; ++ch)
            leaving.copyFrom (ch, 0, buffer, ch, 0, n);
        runModule (typeFade.leaving(), leaving, settings);
        runModule (module, buffer, settings);
        typeFade.mix (buffer, leaving);
    }
    else
    {
        runModule (module, buffer, settings);
    }

    // A NaN gain would poison every stage after this one; keep the gain it had.
    if (!std::isnan (settings.gainDb))
        moduleGain.setTarget (dsp::dbToGain (settings.gainDb));
    moduleGain.applyGain (juce::dsp::AudioBlock<float> (buffer));
}
