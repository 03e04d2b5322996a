#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// Air+: the voice's top octave, high-passed, squeezed by a hard compressor and added
// back on top of the untouched dry signal.
class AirExciter final
{
public:
    AirExciter();

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Knob 0..100 becomes an added-band amount of 0..2.
    void setAmount (float value) noexcept;
    // Loads the vintage or modern voicing; rebuilds only when the choice changes.
    void setVintage (bool on) noexcept;

    // First two channels in place; does nothing at all while the amount is 0.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getAmount() const noexcept { return amount; }
    bool isVintage() const noexcept { return vintage; }

private:
    void updateFilter() noexcept;
    void updateTimeConstants() noexcept;

    double sampleRate = 44100.0;
    float amount = 0.0f;
    bool vintage = false;
    std::array<juce::dsp::IIR::Filter<float>, 2> filters;
    float envelopeDb = -100.0f;
    float gainReductionDb = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

    float frequency = 12000.0f;
    float thresholdDb = -35.0f;
    float ratio = 8.0f;
    float makeupDb = 10.0f;
    float attackMs = 2.0f;
    float releaseMs = 80.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirExciter)
};
