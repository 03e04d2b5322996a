/*
 * Runs the instrument through a preamp, a ducker fed by the voice, a category EQ and a reverb,
 * then adds the volume-scaled blend of dry and reverb into the output. prepare sizes every stage
 * for two channels and sizes the reverb scratch buffer to the host's largest block. process cuts
 * longer blocks into pieces of that size. The EQ category decides which bands are on and how they
 * are tuned, while band gains are set separately. Reverb mix and volume glide per sample, every
 * channel reads the same ramp, and the glides move on once per piece.
 */
#include "dsp/instrument/InstrumentChain.h"

#include "dsp/blocks/DspUtils.h"
#include "core/InstrumentEqCategory.h"

#include <cmath>

InstrumentChain::InstrumentChain()
{
    applyEqCategory();
}

void InstrumentChain::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A maximum block of 0 becomes 1, so the reverb scratch buffer is never empty; every stage is
    // prepared for two channels whatever channel count the host gives.
    const auto blockSize = juce::jmax (1, (int)processSpec.maximumBlockSize);
    const juce::dsp::ProcessSpec stereo{processSpec.sampleRate, (juce::uint32)blockSize, 2};

    preamp.prepare (stereo);
    ducker.prepare (stereo);
    ducker.setAmount (duckingAmountPercent);
    equalizer.prepare (stereo);
    applyEqCategory();
    reverb.prepare (stereo);
    reverbBuffer.setSize (2, blockSize);
    reverbBuffer.clear();
    reverbMix.prepare (processSpec.sampleRate);
    volumeGain.prepare (processSpec.sampleRate);
}

void InstrumentChain::reset() noexcept
{
    preamp.reset();
    ducker.resetLevel();
    equalizer.reset();
    reverb.reset();
    reverbMix.reset();
    volumeGain.reset();
}

void InstrumentChain::setEqCategory (int index)
{
    // An index out of range is clamped to the first or last category, and the bands are rewritten
    // only when the index really changes.
    index = juce::jlimit (0, (int)getInstrumentEqCategories().size() - 1, index);
    if (index != categoryIndex)
    {
        categoryIndex = index;
        applyEqCategory();
    }
}

void InstrumentChain::applyEqCategory()
{
    const auto& bands = getInstrumentEqCategories()[(size_t)categoryIndex].bands;
    const int count = (int)bands.size();

    // Bands past the category's count switch off but keep their tuning and gain, so a category
    // with more bands finds them as they were.
    for (int k = 0; k < InstrumentEqualizer::numBands; ++k)
    {
        equalizer.setBandEnabled (k, k < count);
        if (k < count)
            equalizer.setBand (k, bands[(size_t)k].frequency, bands[(size_t)k].q, bands[(size_t)k].type);
    }
}

void InstrumentChain::setBandGain (int band, float db)
{
    equalizer.setBandGain (band, db);
}

void InstrumentChain::setReverbMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    reverbMix.setTarget (juce::jlimit (0.0f, 100.0f, percent) / 100.0f);
}

void InstrumentChain::setVolumeDb (float db) noexcept
{
    if (std::isnan (db))
        return;
    // Only boosts are capped, at +24 dB; cuts go to dbToGain unchanged.
    volumeGain.setTarget (dsp::dbToGain (juce::jmin (db, 24.0f)));
}

void InstrumentChain::process (const juce::dsp::ProcessContextReplacing<float>& instrumentContext,
                               const juce::dsp::AudioBlock<const float>& voice,
                               const juce::dsp::AudioBlock<float>& output) noexcept
{
    if (!enabled || instrumentContext.isBypassed)
        return;

    auto& instrument = instrumentContext.getOutputBlock();
    const int instrumentChannels = juce::jmin ((int)instrument.getNumChannels(), 2);
    const int outputChannels = juce::jmin ((int)output.getNumChannels(), reverbBuffer.getNumChannels());
    const int maxBlock = reverbBuffer.getNumSamples();
    // The voice length counts only when the voice has channels, and an empty sidechain is passed
    // on as is. Example: instrument 512, output 480 and voice 500 give 480.
    const int numSamples =
        juce::jmin ((int)instrument.getNumSamples(), (int)output.getNumSamples(),
                    voice.getNumChannels() > 0 ? (int)voice.getNumSamples() : (int)output.getNumSamples());
    if (instrumentChannels == 0 || numSamples <= 0 || maxBlock == 0)
        return;

    // Pieces of at most the prepared size: the reverb scratch buffer always fits, and every stage
    // advances by exactly the samples the host gave.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        // Example: 1200 samples with a prepared block of 512 run as pieces of 512, 512 and 176.
        const int length = juce::jmin (maxBlock, numSamples - start);
        auto dry = instrument.getSubsetChannelBlock (0, (size_t)instrumentChannels)
                       .getSubBlock ((size_t)start, (size_t)length);
        const auto sidechain = voice.getNumChannels() > 0 ? voice.getSubBlock ((size_t)start, (size_t)length) : voice;
        juce::dsp::ProcessContextReplacing<float> dryContext (dry);

        if (preampActive)
            preamp.process (dryContext);

        ducker.process (dryContext, sidechain);

        if (eqActive)
            equalizer.process (dryContext);

        auto wet = juce::dsp::AudioBlock<float> (reverbBuffer).getSubBlock (0, (size_t)length);
        // A mono instrument feeds both reverb inputs rather than leaving stale samples in the second.
        for (size_t ch = 0; ch < wet.getNumChannels(); ++ch)
            wet.getSingleChannelBlock (ch).copyFrom (
                dry.getSingleChannelBlock ((size_t)juce::jmin ((int)ch, instrumentChannels - 1)));
        reverb.process (juce::dsp::ProcessContextReplacing<float> (wet));

        auto mixRamp = reverbMix.ramp();
        auto volumeRamp = volumeGain.ramp();
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            // With a mono instrument, its single dry channel feeds both outputs.
            const auto* dryData = dry.getChannelPointer ((size_t)juce::jmin (ch, instrumentChannels - 1));
            const auto* wetData = wet.getChannelPointer ((size_t)ch);
            auto* out = output.getChannelPointer ((size_t)ch) + start;
            // Each channel restarts from the glide's current position, so both channels get
            // identical gains; the glides advance only after the channel loop.
            mixRamp = reverbMix.ramp();
            volumeRamp = volumeGain.ramp();
            for (int i = 0; i < length; ++i)
            {
                const float m = mixRamp.getNextValue();
                const float v = volumeRamp.getNextValue();
                // Adds to the output instead of replacing it. Volume scales dry and wet alike, and
                // the mix weights them (1 - m) and m. Example: m 0.25 and v 2 give dry ×1.5 and
                // wet ×0.5.
                out[i] += dryData[i] * ((1.0f - m) * v) + wetData[i] * (m * v);
            }
        }
        reverbMix.advanceTo (mixRamp);
        volumeGain.advanceTo (volumeRamp);
    }

    reverbMix.markRunning();
    volumeGain.markRunning();
}
