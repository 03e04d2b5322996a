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
    // has run, new corners are crossfaded in over 20 ms from the ones heard instead of jumping,
    // which would click, once a second filter pair set there has settled on the sound (about two
    // periods of the lower corner moved); corners set meanwhile follow once the fade ends. The
    // first corners after prepare or reset are taken at once.
    void setLowCutHz (float hz) noexcept;
    void setHighCutHz (float hz) noexcept;

    // Channel 0 through the left pair, channel 1 through the right pair; further channels untouched.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getLowCutHz() const noexcept { return lowCutHz; }
    // Counts coefficient recomputations, so callers can see that an unchanged knob costs nothing.
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdateCount; }

private:
    // One low cut and high cut pair per channel at one pair of corners. Both channels of a kind
    // share one coefficient set, recomputed in place.
    struct Lane
    {
        float lowCutHz = 20.0f, highCutHz = 20000.0f;
        juce::dsp::IIR::Coefficients<float> lowCut{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        juce::dsp::IIR::Coefficients<float> highCut{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        ::dsp::BiquadRun lowCutLeft, lowCutRight, highCutLeft, highCutRight;

        void design (double sampleRate, float lowHz, float highHz) noexcept;
        void reset() noexcept;
        void process (float* left, float* right, int numChannels, int numSamples) noexcept;
    };

    void startFade() noexcept;
    void processFading (float* left, float* right, int numChannels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    // The lane heard, and while fading the other one, at the new corners, taking over.
    Lane lanes[2];
    int heard = 0;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    int coefficientUpdateCount = 0;

    // A crossfade of two sets of corners never strays beyond both at any sample, where one
    // filter's corners moved through those between can: opening a high cut on a send, the
    // corners passing by turn the return's top in and out of phase with the voice it is added to.
    // The position counts up from below 0 while the new lane settles unheard.
    int fadeLength = 882, fadePosition = 0;
    bool fading = false;
    // Corners set since the last fade began, to fade to once it ends.
    bool pending = false;
    bool running = false;
    // The lane faded out is run on a copy of the input, in runs of this many samples.
    static constexpr int fadeRun = 64;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusCutFilter)
};
