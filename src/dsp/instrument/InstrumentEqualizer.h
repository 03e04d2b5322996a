#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// Seven-band instrument equaliser. Each band is a peak, low shelf or high shelf whose tuning comes
// from an instrument category; only the band gains are the user's. Coefficients are rebuilt lazily,
// in place, for bands whose settings changed.
class InstrumentEqualizer final
{
public:
    static constexpr int numBands = 7;

    struct Band
    {
        juce::dsp::IIR::Filter<float> filterLeft, filterRight;
        float frequency = 1000.0f;
        float q = 0.7f;
        int type = 0; // 0 peak, 1 low shelf, 2 high shelf; anything else is a peak
        float gainDb = 0.0f;
        bool enabled = false;
        bool dirty = true;
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    };

    InstrumentEqualizer();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Each ignores a band outside 0..6 and marks the band dirty only when a value really changes.
    // Frequency in Hz, gain in dB.
    void setBand (int band, float hz, float q, int type);
    void setBandEnabled (int band, bool shouldBeEnabled);
    void setBandGain (int band, float db);

    const Band& getBand (int band) const { return bands[(size_t)juce::jlimit (0, numBands - 1, band)]; }

private:
    void updateBand (Band& band) noexcept;

    std::array<Band, numBands> bands;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEqualizer)
};
