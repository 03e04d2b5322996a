#pragma once

#include "dsp/space/ModulatedReverb.h"
#include "dsp/pitch/PitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The instrument's reverb: nine algorithms built on one ModulatedReverb plus per-algorithm stages
// (cut filters, slap echo, octave layer, second reverb, phrase fade-in, sample-and-hold with noise,
// slow pitch drift). Works in place on channels 0 and 1 and returns the wet signal only.
class InstrumentReverb final
{
public:
    enum Algorithm
    {
        room = 0,
        hall,
        plate,
        spring,
        shimmer,
        cloud,
        bloom,
        swell,
        lofi,
        numAlgorithms
    };

    InstrumentReverb();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    void setAlgorithm (int newAlgorithm) noexcept; // 0..8
    void setDecay (float newDecay) noexcept;       // percent, 0..100
    void setParam1 (float value) noexcept;         // percent, 0..100, meaning depends on the algorithm
    void setParam2 (float value) noexcept;
    void setParam3 (float value) noexcept;

    int getAlgorithm() const noexcept { return algorithm; }
    float getModulationDepth() const noexcept { return modulationDepth; } // samples
    int getHoldFactor() const noexcept { return holdFactor; }

private:
    // Slow 0.3 Hz vibrato: a short modulated delay per channel.
    struct Modulator
    {
        void prepare (double newSampleRate);
        void reset() noexcept;
        void process (juce::AudioBuffer<float>& buffer, int numChannels, float depth) noexcept;

        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> lines;
        bool prepared = false;
        float phaseLeft = 0.0f;
        float phaseRight = juce::MathConstants<float>::halfPi;
        double sampleRate = 44100.0;
    };

    void configureAlgorithm() noexcept;
    void resetAlgorithmState() noexcept;
    void resetEnvelope() noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    void followEnvelope (const juce::AudioBuffer<float>& input, int numChannels) noexcept;
    void processSpring (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    void processLofi (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    int algorithm = room;
    float decay = 50.0f;
    float param1 = 50.0f, param2 = 50.0f, param3 = 50.0f;
    double sampleRate = 44100.0;
    int maxBlockSize = 0;

    ModulatedReverb mainReverb;
    ModulatedReverb cloudReverb;
    juce::AudioBuffer<float> cloudBuffer;
    PitchShifter shimmerShifter;
    juce::AudioBuffer<float> shimmerBuffer;

    juce::dsp::IIR::Filter<float> highPassLeft, highPassRight, lowPassLeft, lowPassRight;
    juce::dsp::IIR::Coefficients<float>::Ptr highPassCoefficients, lowPassCoefficients;

    Modulator modulator;
    float modulationDepth = 0.0f;

    // Whole-sample slap echo: no interpolation needed.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> springLine;
    int springDelay = 1;

    // Onsets are found in dB, where the -40 / -50 dB thresholds live; the framework's ballistics
    // filter follows linear level and would move the onsets.
    float envelopeLevelDb = -100.0f;
    float envelopeAttack = 0.0f, envelopeRelease = 0.0f;
    float envelope = 1.0f;
    float envelopeIncrement = 1.0f;
    bool envelopeArmed = true;
    juce::AudioBuffer<float> envelopeBuffer, peakBuffer;

    int holdFactor = 1;
    std::array<int, 2> holdCounters{};
    std::array<float, 2> heldSamples{};
    float noiseAmount = 0.0f;
    juce::Random random{0x4d49564f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentReverb)
};
