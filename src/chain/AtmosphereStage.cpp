/*
 * Runs the Atmosphere stage. Each block reads its parameters once, sends the voice through the
 * reverb bus, and then sends the result (voice plus reverb return) through the delay bus. Last,
 * the Atmosphere gain is faded in or out with the module switch. prepare must run before any
 * block, to size the buses' lines and the scratch buffer. getTailSeconds estimates how long the
 * output rings by adding the ring times of the effects that are on.
 */
#include "chain/AtmosphereStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/space/ReverbCurves.h"

AtmosphereStage::AtmosphereStage (const ParameterReader& p) : params (p) {}

void AtmosphereStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    reverb.prepare (processSpec);
    // A new decay or curve reaches the running tail over 20 ms.
    reverb.setGlidingSettings (true);
    delay.prepare (processSpec);
    // The reverb's longest comb and all-passes hold well under 0.1 s; the delay line 2.5 s.
    reverbBus.prepare (processSpec, 0.1);
    delayBus.prepare (processSpec, 2.6);
    // The dry copy for the gain's switch fade, sized for the largest block so process never
    // allocates.
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    gainFade.prepare (processSpec.sampleRate);
    gain.prepare (processSpec.sampleRate);
}

void AtmosphereStage::reset()
{
    reverb.reset();
    delay.reset();
    reverbBus.reset();
    delayBus.reset();
    gainFade.restart();
    gain.reset();
}

double AtmosphereStage::getTailSeconds (double fallDb) const noexcept
{
    // Written as a negated >= so that a NaN switch value also counts as off and gives no tail.
    if (!(params.get (ParamIndex::atmosphereActive) >= 0.5f))
        return 0.0;
    double seconds = 0.0;
    // The delay is fed with the reverb return, so its ring starts after the reverb's and the two
    // times add. For example, a 2 s reverb and a 3 s delay give 5 s.
    if (params.get (ParamIndex::atmosphereReverbOn) > 0.5f && params.get (ParamIndex::atmosphereReverbAmount) > 0.0f)
        seconds += ModulatedReverb::ringSeconds (
            reverbRoomSizeForDecay (params.get (ParamIndex::atmosphereReverbDecay)), fallDb);
    if (params.get (ParamIndex::atmosphereDelayOn) > 0.5f && params.get (ParamIndex::atmosphereDelayAmount) > 0.0f)
        seconds += StereoDelay::ringSeconds (
            StereoDelay::noteLengthMs (params.get (ParamIndex::atmosphereBpm),
                                       dsp::choiceIndex (params.get (ParamIndex::atmosphereDelayRate), 4)),
            fallDb);
    return seconds;
}

void AtmosphereStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = params.get (ParamIndex::atmosphereActive) >= 0.5f;
    const bool reverbOn = params.get (ParamIndex::atmosphereReverbOn) > 0.5f;
    const bool delayOn = params.get (ParamIndex::atmosphereDelayOn) > 0.5f;
    const float decay = params.get (ParamIndex::atmosphereReverbDecay);
    const float curve = params.get (ParamIndex::atmosphereReverbCurve);
    const float bpm = params.get (ParamIndex::atmosphereBpm);
    // The rate's choice index is worked out as in getTailSeconds, so the running delay and the
    // reported tail use the same note length.
    const int rate = dsp::choiceIndex (params.get (ParamIndex::atmosphereDelayRate), 4);
    const bool pingPong = params.get (ParamIndex::atmosphereDelayStereo) > 0.5f;
    const float lowCut = params.get (ParamIndex::atmosphereLowCut);
    const float highCut = params.get (ParamIndex::atmosphereHighCut);
    const float reverbDucking = params.get (ParamIndex::atmosphereReverbDucking);
    const float delayDucking = params.get (ParamIndex::atmosphereDelayDucking);
    const float reverbAmount = params.get (ParamIndex::atmosphereReverbAmount);
    const float delayAmount = params.get (ParamIndex::atmosphereDelayAmount);
    const float gainDb = params.get (ParamIndex::atmosphereGainDb);

    applyAtmosphereReverbSettings (reverb, decay, curve);
    chain::InPlace<ModulatedReverb> reverbEffect{reverb};
    // Switching the module off only clears the bus's on flag; the bus still runs, so the tails
    // ring on.
    reverbBus.process (buffer, reverbEffect, {reverbOn && on, lowCut, highCut, reverbDucking, reverbAmount});

    // The delay is fed with the voice plus the reverb return.
    delay.setTempoSync (bpm, rate);
    delay.setPingPong (pingPong);
    chain::InPlace<StereoDelay> delayEffect{delay};
    delayBus.process (buffer, delayEffect, {delayOn && on, lowCut, highCut, delayDucking, delayAmount});

    // Only the gain passes through gainFade; the buses above take the module switch through their
    // own on flags.
    chain::runSwitched (
        gainFade, on, 0, buffer, dryScratch,
        [this, gainDb] (juce::AudioBuffer<float>& b) { chain::applyGainDb (gain, b, gainDb); },
        [this] { gain.reset(); });
}
