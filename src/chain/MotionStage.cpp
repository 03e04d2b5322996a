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
    leavingScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    leavingDry.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    fade.prepare (processSpec.sampleRate);
    typeFade.prepare (processSpec.sampleRate);
    busFadeLength = juce::jmax (1, static_cast<int> (std::lround (0.02 * processSpec.sampleRate)));
    busFadeLeft = 0;
    busRunning = false;
    busAmount.prepare (processSpec.sampleRate);
    gain.prepare (processSpec.sampleRate);
    busDryDelay.prepare (juce::jmax (twinVoice.getLatencySamples(), shimmer.getLatencySamples()),
                         static_cast<int> (processSpec.maximumBlockSize));
    updateLatency();
}

void MotionStage::reset() noexcept
{
    twinVoice.reset();
    wildMotion.reset();
    shimmer.reset();
    sweep.reset();
    fade.restart();
    typeFade.restart();
    busAmount.reset();
    gain.reset();
    busDryDelay.reset();
    busRunning = false;
    busFadeLeft = 0;
}

void MotionStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = params.get (ParamIndex::motionActive) >= 0.5f;
    // An effect that delays the voice, switched on, is the live voice once its delay has filled.
    const int effectDelay = updateLatency();
    const int warmUp =
        effectDelay > 0 ? warmUpOf (static_cast<int> (std::lround (params.get (ParamIndex::motionPresetType)))) : 0;
    chain::runSwitched (
        fade, on, warmUp, buffer, switchDry, [this] (juce::AudioBuffer<float>& b) { processActive (b); },
        [this]
        {
            twinVoice.reset();
            wildMotion.reset();
            shimmer.reset();
            sweep.reset();
            typeFade.restart();
            busAmount.reset();
            gain.reset();
            busDryDelay.reset();
            busRunning = false;
            busFadeLeft = 0;
        });
}

int MotionStage::delayOf (int type) const noexcept
{
    if (isDoubler (type))
        return twinVoice.getLatencySamples();
    return type == shimmerType ? shimmer.getLatencySamples() : 0;
}

int MotionStage::warmUpOf (int type) const noexcept
{
    return type == shimmerType ? shimmer.getWarmUpSamples() : delayOf (type);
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
    if (!busRunning)
        busMixHeard = busMix;
    if (busMix != busMixHeard)
    {
        busMixHeard = busMix;
        busFadeLeft = busFadeLength;
        setEffectMixAtOnce (type, 100.0f);
    }
    else if (snapEffectMix)
    {
        setEffectMixAtOnce (type, busMix ? 100.0f : amount);
    }
    snapEffectMix = false;
    busRunning = true;
    const bool busFading = busFadeLeft > 0;
    const bool dryWanted = busMix || busFading;

    if (typeFade.setWay (type, warmUpOf (type)))
        resetEffect (type);

    // A doubler or Shimmer holds the voice at its delay, so the dry voice beside it waits as long;
    // beside Sweep it does not wait. While the type changes, the dry voice at the old type's delay
    // is crossfaded into the one at the new type's as the effects are. The line is fed at every
    // block, whatever the type, so each delayed dry voice is there the moment it is wanted.
    busDryDelay.push (buffer);
    auto dry = chain::blockView (dryCopy, n);
    if (dryWanted)
    {
        busDryDelay.readPushed (delayOf (type), dry, n);
        const int leavingDelay = delayOf (typeFade.leaving());
        if (typeFade.isFading() && leavingDelay != delayOf (type))
        {
            auto old = chain::blockView (leavingDry, n);
            busDryDelay.readPushed (leavingDelay, old, n);
            typeFade.mixAhead (dry, old);
        }
    }

    // In bus-mix mode the effect runs fully wet and is added in parallel at the amount. It runs
    // also at amount 0, so a rising amount brings in the effect as it sounds now rather than
    // what its lines held when it stopped.
    const float effectMix = dryWanted ? 100.0f : amount;
    if (typeFade.isFading())
    {
        auto leaving = chain::blockView (leavingScratch, n);
        for (int ch = 0; ch < 2; ++ch)
            leaving.copyFrom (ch, 0, buffer, ch, 0, n);
        runEffect (typeFade.leaving(), leaving, effectMix, intensity);
        runEffect (type, buffer, effectMix, intensity);
        typeFade.mix (buffer, leaving);
    }
    else
    {
        runEffect (type, buffer, effectMix, intensity);
    }

    busAmount.setTarget (chain::percentToFraction (amount));
    if (busFading)
    {
        // The dry voice's share moves between 1 - amount (in line) and 1 (bus mix) beside the
        // wet effect at the amount.
        const float a = chain::percentToFraction (amount);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            const auto* d = dry.getReadPointer (ch);
            int left = busFadeLeft;
            for (int i = 0; i < n; ++i)
            {
                if (left > 0)
                    --left;
                const float g = dsp::raisedCosineShare (busFadeLength - left, busFadeLength);
                const float dryShare = busMix ? 1.0f - a + a * g : 1.0f - a * g;
                out[i] = dryShare * d[i] + a * out[i];
            }
        }
        busFadeLeft = juce::jmax (0, busFadeLeft - n);
        busAmount.reset();
        // Back in line, the effect blends by itself again from the next block, at once.
        snapEffectMix = busFadeLeft == 0;
    }
    else if (busMix)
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

void MotionStage::resetEffect (int type) noexcept
{
    switch (type)
    {
    case 0:
        twinVoice.reset();
        break;
    case 1:
        wildMotion.reset();
        break;
    case 2:
        shimmer.reset();
        break;
    case 3:
        sweep.reset();
        break;
    default:
        break;
    }
}

void MotionStage::runEffect (int type, juce::AudioBuffer<float>& buffer, float mix, float intensity) noexcept
{
    switch (type)
    {
    case 0:
    case 1:
    {
        auto& doubler = type == 0 ? twinVoice : wildMotion;
        doubler.setMix (mix);
        doubler.setIntensity (intensity);
        chain::processInPlace (doubler, buffer);
        break;
    }
    case 2:
        shimmer.setMix (mix);
        shimmer.setDepth (intensity);
        chain::processInPlace (shimmer, buffer);
        break;
    case 3:
        sweep.setMix (mix);
        sweep.setFeedback (intensity);
        chain::processInPlace (sweep, buffer);
        break;
    default:
        break;
    }
}

void MotionStage::setEffectMixAtOnce (int type, float mix) noexcept
{
    switch (type)
    {
    case 0:
        twinVoice.setMixAtOnce (mix);
        break;
    case 1:
        wildMotion.setMixAtOnce (mix);
        break;
    case 2:
        shimmer.setMixAtOnce (mix);
        break;
    case 3:
        sweep.setMixAtOnce (mix);
        break;
    default:
        break;
    }
}
