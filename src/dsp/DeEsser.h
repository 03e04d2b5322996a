#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Watches a band around an adjustable frequency on the mono mix and cuts that band with a peak
// filter when it rises above a threshold set by the amount. The cut moves 30 % of the way to
// its target once per block. Listen mode outputs only the watched band.
class DeEsser final
{
public:
    DeEsser();

    void prepare (double newSampleRate, int maxBlockSize = 0);
    void reset() noexcept;

    // 0..100 (clamped): the threshold runs from -12 to -30 dB and the largest cut from 0 to 14 dB.
    void setAmount (float value) noexcept;
    // Centre of the watched band, 2000..12000 Hz (clamped); filters are rebuilt only on change.
    void setFrequency (float hz) noexcept;
    void setListen (bool on) noexcept { listen = on; }

    // In place over the block's own length; channels 0 and 1 are processed, further ones pass.
    void process (juce::dsp::AudioBlock<float> block) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getReductionDb() const noexcept { return reductionDb; }

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    void updateDetectorFilter() noexcept;
    void updateListenFilters() noexcept;
    void updateCutFilter (float reduction) noexcept;
    float filterFrequency() const noexcept;

    double sampleRate = 44100.0;
    float amount = 50.0f;
    float frequency = 5200.0f;
    bool listen = false;
    Filter detectorFilter;
    Filter cutFilters[2];
    Filter listenFilters[2];
    float reductionDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsser)
};
