#include "chain/PitcherStage.h"

#include "dsp/DspUtils.h"

#include <cmath>

PitcherStage::PitcherStage (const ParameterReader& p) : params (p) {}

void PitcherStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    pitcher.prepare (spec.sampleRate, static_cast<int> (spec.maximumBlockSize));
}

void PitcherStage::reset()
{
    pitcher.reset();
}

void PitcherStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = params.get (ParamIndex::pitcherActive) >= 0.5f;
    const float key = params.get (ParamIndex::pitcherKey);
    const float scale = params.get (ParamIndex::pitcherScale);
    const float retuneSpeed = params.get (ParamIndex::pitcherRetuneSpeed);
    const float correction = params.get (ParamIndex::pitcherCorrectionAmount);

    pitcher.setActive (on);
    pitcher.setKey (dsp::choiceIndex (key, 12));
    pitcher.setScale (static_cast<int> (std::lround (scale)));
    pitcher.setRetuneSpeed (retuneSpeed);
    pitcher.setCorrectionAmount (correction);

    if (on)
        pitcher.process (buffer);
}
