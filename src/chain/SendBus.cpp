#include "chain/SendBus.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/dynamics/OutputLimiter.h"

void SendBus::prepare (const juce::dsp::ProcessSpec& processSpec, double effectMemorySeconds)
{
    tailGate.prepare (static_cast<int> (effectMemorySeconds * processSpec.sampleRate));
    cut.prepare (processSpec);
    ducker.prepare (processSpec);
    sendBuffer.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    feedFade.prepare (processSpec.sampleRate);
    amount.prepare (processSpec.sampleRate);
}

void SendBus::reset()
{
    cut.reset();
    cutIsEmpty = true;
    ducker.reset();
    sendBuffer.clear();
    feedFade.restart();
    tailGate.reset();
    amount.reset();
}

juce::AudioBuffer<float> SendBus::feed (const juce::AudioBuffer<float>& voice, bool on) noexcept
{
    auto send = chain::blockView (sendBuffer, voice.getNumSamples());
    fedSilence = chain::feedSendFaded (feedFade, send, voice, on);
    // Faded out, the send is silence.
    inputPeak.store (feedFade.isDry() ? 0.0f : getPeakMagnitude (send), std::memory_order_relaxed);
    return send;
}

// Off, faded out, its effect resting, its cuts empty and no ducking: the block would feed silence,
// let the effect skip it and add nothing back. Only what such a block leaves behind is done.
bool SendBus::restWhileOff (const Settings& settings) noexcept
{
    if (settings.on || !feedFade.isSettledDry() || !tailGate.isResting() || !cutIsEmpty)
        return false;
    ducker.setAmount (settings.ducking);
    if (!ducker.isIdle())
        return false;
    setCutKnobs (settings);
    // At no ducking the ducker only shows none.
    juce::dsp::AudioBlock<float> none;
    ducker.process (juce::dsp::ProcessContextReplacing<float> (none), juce::dsp::AudioBlock<const float>());
    amount.setTarget (chain::percentToFraction (settings.amount));
    amount.reset();
    fedSilence = true;
    inputPeak.store (0.0f, std::memory_order_relaxed);
    outputPeak.store (0.0f, std::memory_order_relaxed);
    return true;
}

void SendBus::setCutKnobs (const Settings& settings) noexcept
{
    // The knobs' corners are worked out again only when a knob moves.
    if (!(settings.lowCut == lowCutKnob))
    {
        lowCutKnob = settings.lowCut;
        cut.setLowCutHz (dsp::cutKnobToHz (settings.lowCut));
    }
    if (!(settings.highCut == highCutKnob))
    {
        highCutKnob = settings.highCut;
        cut.setHighCutHz (dsp::cutKnobToHz (settings.highCut));
    }
}

void SendBus::mixBack (juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& send,
                       const Settings& settings) noexcept
{
    setCutKnobs (settings);
    // A resting effect returns exact silence: the cuts are emptied once (what they still held is
    // below -120 dB) and then have nothing to do. The ducker keeps following the voice.
    const bool resting = tailGate.isResting();
    if (!resting)
        chain::processInPlace (cut, send);
    else if (!cutIsEmpty)
        cut.reset();
    cutIsEmpty = resting;
    ducker.setAmount (settings.ducking);
    juce::dsp::AudioBlock<float> sendBlock (send.getArrayOfWritePointers(), 2,
                                            static_cast<size_t> (send.getNumSamples()));
    ducker.process (juce::dsp::ProcessContextReplacing<float> (sendBlock),
                    juce::dsp::AudioBlock<const float> (voice.getArrayOfReadPointers(), 2,
                                                        static_cast<size_t> (voice.getNumSamples())));
    amount.setTarget (chain::percentToFraction (settings.amount));
    if (resting)
    {
        // Nothing returns; the amount arrives at its setting meanwhile.
        amount.reset();
        outputPeak.store (0.0f, std::memory_order_relaxed);
        return;
    }
    outputPeak.store (getPeakMagnitude (send), std::memory_order_relaxed);
    chain::addGliding (voice, send, amount);
}
