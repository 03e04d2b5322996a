#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"
#include "dsp/blocks/GlidingValue.h"

#include <array>
#include <limits>

// Air+: the voice's top octave, high-passed, squeezed by a hard compressor and added
// back on top of the untouched dry signal.
class AirExciter final
{
public:
    AirExciter();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Percent 0..100 becomes an added-band amount of 0..2; a change glides over 20 ms.
    void setAmount (float percent) noexcept;
    // Loads the vintage or modern voicing; rebuilds only when the choice changes.
    void setVintage (bool on) noexcept;

    // First two channels in place; does nothing at all while the amount is 0.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getAmount() const noexcept { return amount.getTarget(); }
    bool isVintage() const noexcept { return vintage; }

private:
    void updateFilter() noexcept;
    void updateTimeConstants() noexcept;

    double sampleRate = 44100.0;
    GlidingValue amount;
    bool vintage = false;
    // Both channels share the high-pass coefficients; each keeps its own state.
    juce::dsp::IIR::Coefficients<float> filterCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::array<::dsp::BiquadRun, 2> filterStates;
    // The compressor follows dB, not linear level as the framework's ballistics filter does, so
    // its release stays even in dB.
    float envelopeDb = -100.0f;
    float gainReductionDb = 0.0f;
    // The band's gain for the last gain in dB it was worked out for.
    float lastBandDb = std::numeric_limits<float>::quiet_NaN();
    float lastBandGain = 1.0f;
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
