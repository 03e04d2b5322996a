#include "chain/CharacterStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"

CharacterStage::CharacterStage (const ParameterReader& p, const std::atomic<int>& quality)
    : params (p), qualityMode (quality)
{
}

void CharacterStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    characterEq.prepare (processSpec);
    // The linear-phase filter is designed from the equaliser in prepare, so the equaliser gets
    // the current settings first.
    characterEq.setCurve (dsp::choiceIndex (params.get (ParamIndex::characterEqCurve), 8));
    characterEq.setLowGain (params.get (ParamIndex::characterLowGain));
    characterEq.setMidGain (params.get (ParamIndex::characterMidGain));
    characterEq.setHighGain (params.get (ParamIndex::characterHighGain));
    characterEq.setLowCutHz (dsp::cutKnobToHz (params.get (ParamIndex::characterLowCut)));
    characterEq.setHighCutHz (dsp::cutKnobToHz (params.get (ParamIndex::characterHighCut)));
    linearPhaseEq.prepare (processSpec, characterEq);
    studioBypassDelay.prepare (linearPhaseEq.getLatencySamples(), static_cast<int> (processSpec.maximumBlockSize));
    studioBypassDelay.setDelay (linearPhaseEq.getLatencySamples());
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    fade.prepare (processSpec.sampleRate);
    // Filters started from rest on a sounding voice ring before they settle; they run unheard
    // this long before they are faded in.
    settleSamples = static_cast<int> (std::lround (0.02 * processSpec.sampleRate));
    studioBypassRan = false;
    linearPhaseRan = false;
    airExciter.prepare (processSpec);
    gain.prepare (processSpec.sampleRate);
}

void CharacterStage::reset() noexcept
{
    characterEq.reset();
    linearPhaseEq.reset();
    airExciter.reset();
    studioBypassRan = false;
    linearPhaseRan = false;
    fade.restart();
    gain.reset();
}

int CharacterStage::getLatencySamples() const noexcept
{
    return qualityMode.load() == 1 ? linearPhaseEq.getLatencySamples() : 0;
}

void CharacterStage::process (juce::AudioBuffer<float>& buffer, bool nonRealtime) noexcept
{
    const int curve = dsp::choiceIndex (params.get (ParamIndex::characterEqCurve), 8);
    const float lowGain = params.get (ParamIndex::characterLowGain);
    const float midGain = params.get (ParamIndex::characterMidGain);
    const float highGain = params.get (ParamIndex::characterHighGain);
    const float lowCut = params.get (ParamIndex::characterLowCut);
    const float highCut = params.get (ParamIndex::characterHighCut);
    const float airAmount = params.get (ParamIndex::characterAirGain);
    const bool vintage = params.get (ParamIndex::characterAirVintage) >= 0.5f;
    const bool on = params.get (ParamIndex::characterActive) >= 0.5f;
    const float gainDb = params.get (ParamIndex::characterGainDb);
    const bool studio = qualityMode.load() == 1;

    // Every setter runs (no short-circuit), so each one sees its new value this block.
    bool changed = characterEq.setCurve (curve);
    changed |= characterEq.setLowGain (lowGain);
    changed |= characterEq.setMidGain (midGain);
    changed |= characterEq.setHighGain (highGain);
    if (!(lowCut == lowCutKnob))
    {
        lowCutKnob = lowCut;
        lowCutHz = dsp::cutKnobToHz (lowCut);
    }
    if (!(highCut == highCutKnob))
    {
        highCutKnob = highCut;
        highCutHz = dsp::cutKnobToHz (highCut);
    }
    changed |= characterEq.setLowCutHz (lowCutHz);
    changed |= characterEq.setHighCutHz (highCutHz);
    if (changed && studio)
        linearPhaseEq.requestRebuild();

    airExciter.setAmount (airAmount);
    airExciter.setVintage (vintage);

    const int n = buffer.getNumSamples();
    auto dry = chain::blockView (dryScratch, n);
    const bool fromRest = fade.setTarget (on, studio ? linearPhaseEq.getLatencySamples() : settleSamples);
    const bool fading = !fade.isDry() && !fade.isWet();
    if (studio)
    {
        if (!studioBypassRan)
            studioBypassDelay.reset();
        studioBypassRan = true;
        // Off, the delayed voice is the block itself.
        if (fade.isDry())
        {
            studioBypassDelay.process (buffer, buffer);
            linearPhaseRan = false;
            return;
        }
        // On and settled, the delayed voice is not heard this block: the line is only fed.
        if (fade.isWet())
            studioBypassDelay.push (buffer);
        else
            studioBypassDelay.process (buffer, dry);
    }
    else
    {
        studioBypassRan = false;
        if (fading)
            for (int ch = 0; ch < 2; ++ch)
                dry.copyFrom (ch, 0, buffer, ch, 0, n);
    }

    if (fade.isDry())
    {
        linearPhaseRan = false;
        if (studio)
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, dry, ch, 0, n);
        return;
    }

    if (fromRest)
    {
        characterEq.reset();
        airExciter.reset();
        gain.reset();
        linearPhaseRan = false;
    }
    processFilters (buffer, studio, nonRealtime, gainDb);
    if (fading)
        fade.mix (buffer, dry);
}

void CharacterStage::processFilters (juce::AudioBuffer<float>& buffer, bool studio, bool nonRealtime,
                                     float gainDb) noexcept
{
    if (studio)
    {
        // A filter resumed after a spell unused would replay the audio it last held.
        if (!linearPhaseRan)
            linearPhaseEq.reset();
        if (nonRealtime)
            linearPhaseEq.rebuildNowIfChanged();
        chain::processInPlace (linearPhaseEq, buffer);
    }
    else
    {
        chain::processInPlace (characterEq, buffer);
    }
    linearPhaseRan = studio;

    // Air+ rests by itself at amount 0, once its amount has glided there.
    chain::processInPlace (airExciter, buffer);

    chain::applyGainDb (gain, buffer, gainDb);
}
