/*
 * Declares a reverb whose algorithm index decides which extra stages run around a shared
 * ModulatedReverb. Each stage keeps its own state side by side in this class: high-pass and
 * low-pass filter pairs with one coefficient pointer per pair, a vibrato, a spring delay line, an
 * envelope follower with two scratch buffers, per-channel hold state with noise, and a second
 * reverb and a pitch shifter, each with its own buffer. Callers prepare with the rate and block
 * size before process, and the three generic parameters are read according to the chosen
 * algorithm.
 */
#pragma once

#include "dsp/ModulatedReverb.h"
#include "dsp/PitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The instrument's reverb: nine algorithms built on one ModulatedReverb plus per-algorithm stages
// (cut filters, slap echo, octave layer, second reverb, phrase fade-in, sample-and-hold with noise,
// slow pitch drift). Works in place on channels 0 and 1 and returns the wet signal only.
class InstrumentReverb final
{
public:
    // The values are the indices setAlgorithm takes; numAlgorithms is the count, 9, and is not
    // itself an algorithm.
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

    void prepare (double newSampleRate, int blockSize);
    void reset();
    void process (juce::AudioBuffer<float>& buffer);

    void setAlgorithm (int newAlgorithm); // 0..8
    void setDecay (float newDecay);       // 0..100
    void setParam1 (float value);         // 0..100, meaning depends on the algorithm
    void setParam2 (float value);
    void setParam3 (float value);

    int getAlgorithm() const noexcept { return algorithm; }
    float getModulationDepth() const noexcept { return modulationDepth; } // samples
    int getHoldFactor() const noexcept { return holdFactor; }
    float getNoiseAmount() const noexcept { return noiseAmount; }

private:
    // Slow 0.3 Hz vibrato: a short modulated delay per channel.
    struct Modulator
    {
        void prepare (double newSampleRate);
        void reset();
        void process (juce::AudioBuffer<float>& buffer, int numChannels, float depth);

        juce::AudioBuffer<float> lines;
        int writeIndex = 0;
        float phaseLeft = 0.0f;
        // Starts a quarter cycle (pi/2) after phaseLeft, which starts at zero, so the two
        // channels' vibrato sweeps are offset from each other.
        float phaseRight = juce::MathConstants<float>::halfPi;
        double sampleRate = 44100.0;
    };

    void configureAlgorithm();
    void resetAlgorithmState();
    void resetEnvelope();
    void processChunk (juce::AudioBuffer<float>& buffer, int numChannels);
    void followEnvelope (const juce::AudioBuffer<float>& input, int numChannels);
    void processSpring (juce::AudioBuffer<float>& buffer, int numChannels);
    void processLofi (juce::AudioBuffer<float>& buffer, int numChannels);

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
    // Reference-counted coefficient objects, one per filter type, kept apart from the four
    // per-channel filter states.
    juce::dsp::IIR::Coefficients<float>::Ptr highPassCoefficients, lowPassCoefficients;

    Modulator modulator;
    float modulationDepth = 0.0f;

    juce::AudioBuffer<float> springLine;
    int springWrite = 0;
    int springDelay = 1;

    float envelopeLevelDb = -100.0f;
    float envelopeAttack = 0.0f, envelopeRelease = 0.0f;
    float envelope = 1.0f;
    float envelopeIncrement = 1.0f;
    bool envelopeArmed = true;
    juce::AudioBuffer<float> envelopeBuffer, peakBuffer;

    int holdFactor = 1;
    // One counter and one held value per channel, index 0 for the left and 1 for the right.
    std::array<int, 2> holdCounters{};
    std::array<float, 2> heldSamples{};
    float noiseAmount = 0.0f;
    // A fixed seed, so every instance starts from the same noise sequence.
    juce::Random random{0x4d49564f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentReverb)
};
