#include "chain/MotionStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"

#include <cmath>

MotionStage::MotionStage (const ParameterReader& p) : params (p) {}

void MotionStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    twinVoice.prepare (processSpec);
    twinVoice.configureTwinVoice();
    wildMotion.prepare (processSpec);
    wildMotion.configureWildMotion();
    shimmer.prepare (processSpec);
    sweep.prepare (processSpec);
    dryCopy.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    switchDry.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    fade.prepare (processSpec.sampleRate);
    busAmount.prepare (processSpec.sampleRate);
    gain.prepare (processSpec.sampleRate);
    busDryDelay.prepare (juce::jmax (twinVoice.getLatencySamples(), shimmer.getLatencySamples()),
                         static_cast<int> (processSpec.maximumBlockSize));
    busDryDelay.setDelay (twinVoice.getLatencySamples());
    updateLatency();
}

void MotionStage::reset() noexcept
{
    twinVoice.reset();
    wildMotion.reset();
    shimmer.reset();
    sweep.reset();
    fade.restart();
    busAmount.reset();
    gain.reset();
    busDryDelay.reset();
}

void MotionStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = params.get (ParamIndex::motionActive) >= 0.5f;
    // An effect that delays the voice, switched on, is the live voice once its delay has filled.
    const int effectDelay = updateLatency();
    chain::runSwitched (
        fade, on, effectDelay, buffer, switchDry, [this] (juce::AudioBuffer<float>& b) { processActive (b); },
        [this]
        {
            twinVoice.reset();
            wildMotion.reset();
            shimmer.reset();
            sweep.reset();
            busAmount.reset();
            gain.reset();
        });
}

int MotionStage::delayOf (int type) const noexcept
{
    if (isDoubler (type))
        return twinVoice.getLatencySamples();
    return type == shimmerType ? shimmer.getLatencySamples() : 0;
}

int MotionStage::updateLatency() noexcept
{
    const int effectDelay = delayOf (static_cast<int> (std::lround (params.get (ParamIndex::motionPresetType))));
    latency.store (params.get (ParamIndex::motionActive) >= 0.5f ? effectDelay : 0, std::memory_order_relaxed);
    return effectDelay;
}

double MotionStage::getTailSeconds() const noexcept
{
    if (params.get (ParamIndex::motionActive) < 0.5f)
        return 0.0;
    const int type = static_cast<int> (std::lround (params.get (ParamIndex::motionPresetType)));
    // A doubler's copies are laid down a grain at a time around its delay; Shimmer's sweep reaches
    // past its centre.
    if (isDoubler (type))
        return twinVoice.getRingSeconds();
    return type == shimmerType ? MotionShimmer::ringSeconds : 0.0;
}

void MotionStage::processActive (juce::AudioBuffer<float>& buffer) noexcept
{
    const int type = static_cast<int> (std::lround (params.get (ParamIndex::motionPresetType)));
    const float amount = params.get (ParamIndex::motionAmount);
    const float intensity = params.get (ParamIndex::motionIntensity);
    const bool busMix = params.get (ParamIndex::motionBusMix) > 0.5f;
    const float gainDb = params.get (ParamIndex::motionGainDb);

    const int n = buffer.getNumSamples();
    auto dry = chain::blockView (dryCopy, n);
    if (busMix)
        for (int ch = 0; ch < 2; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, 0, n);
    // A doubler or Shimmer holds the voice at its delay, so the dry voice beside it waits as long.
    // Fed at every block, so the delayed dry voice is there the moment it is wanted.
    if (delayOf (type) > 0)
    {
        busDryDelay.setDelay (delayOf (type));
        if (busMix)
            busDryDelay.process (buffer, dry);
        else
            busDryDelay.push (buffer);
    }

    // In bus-mix mode the effect runs fully wet and is added in parallel at the amount. It runs
    // also at amount 0, so a rising amount brings in the effect as it sounds now rather than
    // what its lines held when it stopped.
    const float effectMix = busMix ? 100.0f : amount;
    switch (type)
    {
    case 0:
    case 1:
    {
        auto& doubler = type == 0 ? twinVoice : wildMotion;
        doubler.setMix (effectMix);
        doubler.setIntensity (intensity);
        chain::processInPlace (doubler, buffer);
        break;
    }
    case 2:
        shimmer.setMix (effectMix);
        shimmer.setDepth (intensity);
        chain::processInPlace (shimmer, buffer);
        break;
    case 3:
        sweep.setMix (effectMix);
        sweep.setFeedback (intensity);
        chain::processInPlace (sweep, buffer);
        break;
    default:
        break;
    }

    busAmount.setTarget (chain::percentToFraction (amount));
    if (busMix)
    {
        busAmount.applyGain (juce::dsp::AudioBlock<float> (buffer));
        for (int ch = 0; ch < 2; ++ch)
            buffer.addFrom (ch, 0, dry, ch, 0, n);
    }
    else
    {
        // In line the amount is the effect's own mix, which glides by itself.
        busAmount.reset();
    }

    chain::applyGainDb (gain, buffer, gainDb);
}
