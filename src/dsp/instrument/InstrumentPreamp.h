#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

// Amp-style instrument preamp: a soft tanh drive, then bass, mid and treble tone filters and an
// output level. Works on channels 0 and 1 of the buffer it is given.
class InstrumentPreamp final
{
public:
    InstrumentPreamp();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    void setGain (float newGain) noexcept; // drive, 0..100
    void setBass (float db) noexcept;      // low shelf at 150 Hz
    void setMid (float db) noexcept;       // peak at 900 Hz
    void setTreble (float db) noexcept;    // high shelf at 4500 Hz
    void setLevelDb (float db) noexcept;   // output level, gliding over 20 ms; -100 dB and below is silence

    float getGain() const noexcept { return gain; }

private:
    void updateBass() noexcept;
    void updateMid() noexcept;
    void updateTreble() noexcept;

    double sampleRate = 44100.0;
    float gain = 0.0f;
    float bassDb = 0.0f, midDb = 0.0f, trebleDb = 0.0f;
    GlidingValue levelGain{1.0f};

    juce::dsp::IIR::Filter<float> bassLeft, bassRight, midLeft, midRight, trebleLeft, trebleRight;
    juce::dsp::IIR::Coefficients<float>::Ptr bassCoefficients, midCoefficients, trebleCoefficients;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPreamp)
};
