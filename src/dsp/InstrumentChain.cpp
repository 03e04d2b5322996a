#include "dsp/InstrumentChain.h"

#include "dsp/DspUtils.h"
#include "dsp/InstrumentEqCategory.h"

#include <cmath>

InstrumentChain::InstrumentChain()
{
    applyEqCategory();
}

void InstrumentChain::prepare (double sampleRate, int blockSize)
{
    blockSize = juce::jmax (1, blockSize);

    preamp.prepare (sampleRate);
    ducker.prepare (sampleRate);
    ducker.setAmount (duckingAmountPercent);
    equalizer.prepare (sampleRate);
    applyEqCategory();
    reverb.prepare (sampleRate, blockSize);
    reverbBuffer.setSize (2, blockSize);
    reverbBuffer.clear();
}

void InstrumentChain::reset()
{
    preamp.reset();
    ducker.resetLevel();
    equalizer.reset();
    reverb.reset();
}

void InstrumentChain::setEqCategory (int index)
{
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

void InstrumentChain::setReverbMix (float percent)
{
    if (std::isnan (percent))
        return;
    reverbMix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void InstrumentChain::setVolumeDb (float db)
{
    if (std::isnan (db))
        return;
    volumeGain = dsp::dbToGain (juce::jmin (db, 24.0f));
}

void InstrumentChain::process (const juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& instrument,
                               juce::AudioBuffer<float>& output)
{
    if (!enabled)
        return;

    const int instrumentChannels = juce::jmin (instrument.getNumChannels(), 2);
    const int outputChannels = juce::jmin (output.getNumChannels(), reverbBuffer.getNumChannels());
    const int maxBlock = reverbBuffer.getNumSamples();
    const int numSamples = juce::jmin (instrument.getNumSamples(), output.getNumSamples(),
                                       voice.getNumChannels() > 0 ? voice.getNumSamples() : output.getNumSamples());
    if (instrumentChannels == 0 || numSamples <= 0 || maxBlock == 0)
        return;

    // Pieces of at most the prepared size: the reverb scratch buffer always fits, and every stage
    // advances by exactly the samples the host gave.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int length = juce::jmin (maxBlock, numSamples - start);
        juce::AudioBuffer<float> dry (instrument.getArrayOfWritePointers(), instrumentChannels, start, length);
        // The ducker only reads its side-chain; the view's constructor merely wants writable pointers.
        juce::AudioBuffer<float> sidechain (const_cast<float* const*> (voice.getArrayOfReadPointers()),
                                            voice.getNumChannels(), start, voice.getNumChannels() > 0 ? length : 0);

        if (preampActive)
            preamp.process (dry);

        ducker.process (sidechain, dry);

        if (eqActive)
            equalizer.process (dry);

        juce::AudioBuffer<float> wet (reverbBuffer.getArrayOfWritePointers(), reverbBuffer.getNumChannels(), 0, length);
        // A mono instrument feeds both reverb inputs rather than leaving stale samples in the second.
        for (int ch = 0; ch < wet.getNumChannels(); ++ch)
            wet.copyFrom (ch, 0, dry, juce::jmin (ch, instrumentChannels - 1), 0, length);
        reverb.process (wet);

        const float dryGain = (1.0f - reverbMix) * volumeGain;
        const float wetGain = reverbMix * volumeGain;
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            output.addFrom (ch, start, dry, juce::jmin (ch, instrumentChannels - 1), 0, length, dryGain);
            output.addFrom (ch, start, wet, ch, 0, length, wetGain);
        }
    }
}
