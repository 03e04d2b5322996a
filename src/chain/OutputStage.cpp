/*
 * Finishes each block in a fixed order: output gain, mute, pads and limiter, after which the
 * limiter's output peak is stored for the meter.
 */
#include "chain/OutputStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "soundboard/SoundboardEngine.h"

OutputStage::OutputStage (const ParameterReader& p, SoundboardEngine& pads) : params (p), soundboard (pads) {}

void OutputStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    limiter.prepare (processSpec);
    gain.prepare (processSpec.sampleRate);
    muteFade.prepare (processSpec.sampleRate);
    dryScratch.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
}

void OutputStage::reset()
{
    limiter.reset();
    gain.reset();
    muteFade.restart();
}

void OutputStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const float gainDb = params.get (ParamIndex::globalOutputGainDb);
    const bool mute = params.get (ParamIndex::globalVoiceMute) >= 0.5f;

    chain::applyGainDb (gain, buffer, gainDb);

    // Mute is the switched-on state here. Its effect clears the block, with no delay to fill and
    // nothing to reset, while the fade blends it in and out.
    chain::runSwitched (
        muteFade, mute, 0, buffer, dryScratch,
        [] (juce::AudioBuffer<float>& b)
        {
            if (!b.hasBeenCleared())
                b.clear();
        },
        [] {});

    // Pads come after the output gain and the mute: neither scales nor silences them.
    soundboard.mixInto (buffer);

    chain::processInPlace (limiter, buffer);
    // The peak is read after the limiter, so the meter shows what leaves, pads included.
    peakLevel.store (limiter.getOutputPeak(), std::memory_order_relaxed);
}
