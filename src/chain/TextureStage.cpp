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
    for (auto& site : sites)
    {
        site.drive.prepare (processSpec);
        site.telephone.prepare (processSpec);
        site.telephone.loadTelephonePreset();
        site.width.prepare (processSpec);
        site.fade.prepare (processSpec.sampleRate);
        site.typeFade.prepare (processSpec.sampleRate);
        site.moduleGain.prepare (processSpec.sampleRate);
        site.holdOn = 0;
    }
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    leavingScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    placed = false;
}

void TextureStage::reset() noexcept
{
    for (auto& site : sites)
    {
        resetSite (site);
        site.fade.restart();
        site.holdOn = 0;
    }
    placed = false;
}

void TextureStage::resetSite (Site& site) noexcept
{
    site.drive.reset();
    site.telephone.reset();
    site.width.reset();
    site.typeFade.restart();
    site.moduleGain.reset();
}

void TextureStage::process (juce::AudioBuffer<float>& buffer, Position position, int delayBetween) noexcept
{
    if (position == Position::beforeMotion)
    {
        blockSettings = {params.get (ParamIndex::powerActive) >= 0.5f,
                         dsp::choiceIndex (params.get (ParamIndex::powerPresetType), 6),
                         params.get (ParamIndex::powerAmount), params.get (ParamIndex::powerIntensity),
                         params.get (ParamIndex::powerGainDb)};
        const bool after = params.get (ParamIndex::powerPostAtmosphere) > 0.5f;
        // A move lines the two places' fades up where the voice leaves them: towards the later
        // place it waits there for the voice the earlier one let go; towards the earlier one the
        // later place plays on as long.
        const int delay = juce::jmax (0, delayBetween);
        const bool moved = placed && after != afterAtmosphere;
        if (moved)
            sites[1].holdOn = after ? 0 : delay;
        warmUpAfter = moved && after ? delay : 0;
        afterAtmosphere = after;
        placed = true;
    }

    auto& site = sites[position == Position::afterAtmosphere ? 1 : 0];
    const bool here = afterAtmosphere == (position == Position::afterAtmosphere);
    const int warmUp = position == Position::afterAtmosphere ? warmUpAfter : 0;
    const int n = buffer.getNumSamples();
    if (site.holdOn > 0 && !here)
    {
        // Still on for the first samples of the block, then fading out from the sample it ends on.
        const int head = juce::jmin (site.holdOn, n);
        site.holdOn -= head;
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, head);
        runSite (site, first, blockSettings.active, warmUp);
        if (head < n)
        {
            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, head, n - head);
            runSite (site, rest, false, warmUp);
        }
        return;
    }
    site.holdOn = 0;
    runSite (site, buffer, blockSettings.active && here, warmUp);
}

void TextureStage::runSite (Site& site, juce::AudioBuffer<float>& buffer, bool on, int warmUp) noexcept
{
    auto active = blockSettings;
    active.active = true;
    chain::runSwitched (
        site.fade, on, warmUp, buffer, dryScratch,
        [this, &site, &active] (juce::AudioBuffer<float>& b) { process (site, b, active); },
        [&site] { resetSite (site); });
}

int TextureStage::moduleOf (int presetType) noexcept
{
    return presetType == 1 || presetType == 2 ? presetType : 0;
}

void TextureStage::resetModule (Site& site, int module) noexcept
{
    if (module == 1)
        site.telephone.reset();
    else if (module == 2)
        site.width.reset();
    else
        site.drive.reset();
}

void TextureStage::runModule (Site& site, int module, juce::AudioBuffer<float>& buffer,
                              const Settings& settings) noexcept
{
    switch (module)
    {
    case 1:
        site.telephone.setEnabled (settings.amount > 0.0f);
        site.telephone.setMix (settings.amount);
        site.telephone.setIntensity (settings.intensity);
        chain::processInPlace (site.telephone, buffer);
        break;

    case 2:
        site.width.setEnabled (settings.amount > 0.0f);
        site.width.setMix (settings.amount);
        site.width.setDepth (settings.intensity);
        chain::processInPlace (site.width, buffer);
        break;

    default:
        // The drive's voicing follows the type only while the drive is the type's module.
        if (moduleOf (settings.presetType) == 0)
            site.drive.setType (driveVoicingFor (settings.presetType));
        site.drive.setMix (settings.amount);
        site.drive.setIntensity (settings.intensity);
        chain::processInPlace (site.drive, buffer);
        break;
    }
}

void TextureStage::process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    process (sites[0], buffer, settings);
}

void TextureStage::process (Site& site, juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    // A host may hand over an empty block: nothing to play, nothing to move on.
    if (!settings.active || buffer.getNumSamples() == 0)
        return;

    const int module = moduleOf (settings.presetType);
    // The width's delayed copy first fills its line.
    if (site.typeFade.setWay (module, module == 2 ? site.width.getDelayLineLength() : 0))
        resetModule (site, module);
    if (site.typeFade.isFading())
    {
        const int n = buffer.getNumSamples();
        juce::AudioBuffer<float> leaving (leavingScratch.getArrayOfWritePointers(), 2, 0, n);
        for (int ch = 0; ch < 2; ++ch)
            leaving.copyFrom (ch, 0, buffer, ch, 0, n);
        runModule (site, site.typeFade.leaving(), leaving, settings);
        runModule (site, module, buffer, settings);
        site.typeFade.mix (buffer, leaving);
    }
    else
    {
        runModule (site, module, buffer, settings);
    }

    // A NaN gain would poison every stage after this one; keep the gain it had.
    if (!std::isnan (settings.gainDb))
        site.moduleGain.setTarget (dsp::dbToGain (settings.gainDb));
    site.moduleGain.applyGain (juce::dsp::AudioBlock<float> (buffer));
}
