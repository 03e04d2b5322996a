/*
 * Passes the instrument settings to the instrument chain once per block and runs it. Every
 * parameter is read first, then pushed to the chain, its preamp and its reverb, and the chain
 * processes the instrument in place while reading and writing the voice. prepare and reset only
 * forward to the chain, and prepare must come before process.
 */
#include "chain/InstrumentStage.h"

#include "chain/ModuleCall.h"

#include <cmath>

InstrumentStage::InstrumentStage (const ParameterReader& p) : params (p) {}

void InstrumentStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    instrumentChain.prepare (processSpec);
}

void InstrumentStage::reset()
{
    instrumentChain.reset();
}

void InstrumentStage::process (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& instrument) noexcept
{
    // The band gain ids are in band order, so the loops below pair each band from 0 to 6 with its
    // parameter.
    constexpr ParamIndex bandGainIds[] = {ParamIndex::instrumentEqBand0Gain, ParamIndex::instrumentEqBand1Gain,
                                          ParamIndex::instrumentEqBand2Gain, ParamIndex::instrumentEqBand3Gain,
                                          ParamIndex::instrumentEqBand4Gain, ParamIndex::instrumentEqBand5Gain,
                                          ParamIndex::instrumentEqBand6Gain};
    // Switch parameters count as on above 0.5; exactly 0.5 is off.
    const bool on = params.get (ParamIndex::instrumentOn) > 0.5f;
    const bool eqActive = params.get (ParamIndex::instrumentEqActive) > 0.5f;
    const bool preampActive = params.get (ParamIndex::instrumentPreampActive) > 0.5f;
    const float category = params.get (ParamIndex::instrumentEqCategory);
    float bandGains[7];
    for (int band = 0; band < 7; ++band)
        bandGains[band] = params.get (bandGainIds[band]);
    const float reverbMix = params.get (ParamIndex::instrumentReverbMix);
    const float volumeDb = params.get (ParamIndex::instrumentVolume);
    const float preampGain = params.get (ParamIndex::instrumentPreampGain);
    const float preampBass = params.get (ParamIndex::instrumentPreampBass);
    const float preampMid = params.get (ParamIndex::instrumentPreampMid);
    const float preampTreble = params.get (ParamIndex::instrumentPreampTreble);
    const float preampLevelDb = params.get (ParamIndex::instrumentPreampLevel);
    const float algorithm = params.get (ParamIndex::instrumentReverbAlgorithm);
    const float decay = params.get (ParamIndex::instrumentReverbDecay);
    const float reverbParam1 = params.get (ParamIndex::instrumentReverbParam1);
    const float reverbParam2 = params.get (ParamIndex::instrumentReverbParam2);
    const float reverbParam3 = params.get (ParamIndex::instrumentReverbParam3);

    instrumentChain.setEnabled (on);
    instrumentChain.setEqActive (eqActive);
    instrumentChain.setPreampActive (preampActive);
    // Choices arrive as floats and are rounded to the nearest index: 2.4 gives 2, 2.5 gives 3.
    instrumentChain.setEqCategory (static_cast<int> (std::lround (category)));
    for (int band = 0; band < 7; ++band)
        instrumentChain.setBandGain (band, bandGains[band]);
    instrumentChain.setReverbMix (reverbMix);
    instrumentChain.setVolumeDb (volumeDb);

    // The preamp and reverb are reached by reference, so these setters act on the chain's own
    // modules.
    auto& preamp = instrumentChain.getPreamp();
    preamp.setGain (preampGain);
    preamp.setBass (preampBass);
    preamp.setMid (preampMid);
    preamp.setTreble (preampTreble);
    preamp.setLevelDb (preampLevelDb);

    auto& reverb = instrumentChain.getReverb();
    reverb.setAlgorithm (static_cast<int> (std::lround (algorithm)));
    reverb.setDecay (decay);
    reverb.setParam1 (reverbParam1);
    reverb.setParam2 (reverbParam2);
    reverb.setParam3 (reverbParam3);

    // Both blocks span their whole buffers. The voice block goes in as both of the chain's last
    // two arguments, so the same samples serve as the ducking key and as the destination.
    juce::dsp::AudioBlock<float> instrumentBlock (instrument);
    juce::dsp::AudioBlock<float> voiceBlock (buffer);
    instrumentChain.process (juce::dsp::ProcessContextReplacing<float> (instrumentBlock), voiceBlock, voiceBlock);
}
