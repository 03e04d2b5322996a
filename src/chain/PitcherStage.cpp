#include "chain/PitcherStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/blocks/DspUtils.h"

#include <cmath>

namespace
{
// The corrector's shifter lags by a grain (two periods of the voice, 12 to 30 ms) plus its splice
// search (half a period of 50 Hz), wandering with the splices; on voices from 110 to 440 Hz it
// settles at 31 to 33 ms, so that is what the host is told.
constexpr double correctorDelaySeconds = 0.032;
// Its first grain leaves a little before that; the switch-on fade waits until it surely has.
constexpr double correctorWarmUpSeconds = 0.036;
} // namespace

PitcherStage::PitcherStage (const ParameterReader& p) : params (p) {}

void PitcherStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    pitcher.prepare (processSpec);
    pitcher.setActive (true);
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    on.store (params.get (ParamIndex::pitcherActive) >= 0.5f);
    fade.prepare (processSpec.sampleRate);
}

void PitcherStage::reset()
{
    pitcher.reset();
    fade.restart();
}

int PitcherStage::getLatencySamples() const noexcept
{
    return on.load (std::memory_order_relaxed) ? static_cast<int> (std::lround (correctorDelaySeconds * sampleRate))
                                               : 0;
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

    const int warmUp = static_cast<int> (std::lround (correctorWarmUpSeconds * sampleRate));
    chain::runSwitched (
        fade, active, warmUp, buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (pitcher, b); }, [this] { pitcher.reset(); });
}
