#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"

// Low cut (high-pass) and high cut (low-pass) of an effect send, one biquad pair per channel,
// with corners in Hz (20 Hz to 20 kHz).
class BusCutFilter final
{
public:
    BusCutFilter();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Corners in Hz, clamped to 20 Hz .. 20 kHz; an unchanged corner costs nothing. Once a block
    // has run, a new corner glides there over 50 ms on a log scale instead of jumping, which
    // would click; the first corners after prepare or reset are taken at once.
    void setLowCutHz (float hz) noexcept;
    void setHighCutHz (float hz) noexcept;

    // Channel 0 through the left pair, channel 1 through the right pair; further channels untouched.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getLowCutHz() const noexcept { return lowCutHz; }
    // Counts coefficient recomputations, so callers can see that an unchanged knob costs nothing.
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdateCount; }

private:
    void updateLowCut() noexcept;
    void updateHighCut() noexcept;
    void design (float lowHz, float highHz) noexcept;
    void startGlide() noexcept;
    void advanceGlide() noexcept;
    void processRun (float* left, float* right, int numChannels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    // Both channels of a kind share one coefficient set, recomputed in place.
    juce::dsp::IIR::Coefficients<float> lowCutCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    juce::dsp::IIR::Coefficients<float> highCutCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ::dsp::BiquadRun lowCutLeft, lowCutRight, highCutLeft, highCutRight;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    int coefficientUpdateCount = 0;

    // The glide: the corners heard now, where they glide from, and in steps of glideStep samples.
    float lowNow = 20.0f, highNow = 20000.0f, lowFrom = 20.0f, highFrom = 20000.0f;
    int glideLength = 882, glideLeft = 0;
    static constexpr int glideStep = 16;
    // The steps are counted on the stream, not from each block's start: a step a block boundary
    // cuts goes on in the next block from where it stood, between the same coefficients.
    int stepDone = 0;
    ::dsp::BiquadCoefficients lowStepFrom{}, highStepFrom{}, lowStepTo{}, highStepTo{};
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusCutFilter)
};
