#include "chain/PitcherStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/blocks/DspUtils.h"

#include <cmath>

PitcherStage::PitcherStage (const ParameterReader& p) : params (p) {}

void PitcherStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    pitcher.prepare (processSpec);
    pitcher.setActive (true);
    latency = pitcher.getLatencySamples();
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    on.store (params.get (ParamIndex::pitcherActive) >= 0.5f);
    // A switch moves the voice by the corrector's delay, so the two voices faded between are
    // some way out of phase and their sum dips mid-fade; over 20 ms the dip is slow enough for
    // the filters after the Pitcher to follow without overshooting.
    fade.prepare (processSpec.sampleRate, 0.02);
}

void PitcherStage::reset()
{
    pitcher.reset();
    fade.restart();
}

double PitcherStage::getTailSeconds() const noexcept
{
    // A grain is at most the longest the corrector chooses; a splice reaches a quarter past it.
    if (params.get (ParamIndex::pitcherActive) < 0.5f)
        return 0.0;
    return 1.25 * PitchCorrector::longestGrainMs * 0.001;
}

int PitcherStage::getLatencySamples() const noexcept
{
    return on.load (std::memory_order_relaxed) ? latency.load (std::memory_order_relaxed) : 0;
}

void PitcherStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool active = params.get (ParamIndex::pitcherActive) >= 0.5f;
    const float key = params.get (ParamIndex::pitcherKey);
    const float scale = params.get (ParamIndex::pitcherScale);
    const float retuneSpeed = params.get (ParamIndex::pitcherRetuneSpeed);
    const float correction = params.get (ParamIndex::pitcherCorrectionAmount);

    on.store (active, std::memory_order_relaxed);
    pitcher.setKey (dsp::choiceIndex (key, 12));
    pitcher.setScale (static_cast<int> (std::lround (scale)));
    pitcher.setRetuneSpeed (retuneSpeed);
    pitcher.setCorrectionAmount (correction);

    // Switched on, the corrector is the live voice once its delay has filled.
    chain::runSwitchedSettling (
        fade, active, latency.load (std::memory_order_relaxed), buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (pitcher, b); }, [this] { pitcher.reset(); });
}
