#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/ExactShortcuts.h"

// Stereo-linked downward expander for the voice, run per oversampled sample pair.
// One amount knob moves the threshold from -70 dB to -30 dB and the ratio from 1 to 10.
class NoiseGate final
{
public:
    NoiseGate() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Stereo-linked over the first two channels; a single channel is gated on its own.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // amount 0..100 (clamped); 0 passes everything.
    void setAmount (float amount) noexcept;

    // Gates one sample pair in place. For a mono signal pass the sample twice and keep the left.
    void processStereoSample (float& left, float& right) noexcept;
    // The same, taking the peak's level from a memo the next detector in line shares.
    void processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept;
    // Gates a run of up to `maxRunLength` pairs, sample for sample as processStereoSample, and
    // gives each gated pair's peak level in dB (dsp::gainToDb of the larger magnitude) for the
    // next detector in line. The levels and gains are taken for the run at once.
    void processStereoRun (float* left, float* right, float* gatedLevelsDb, int numSamples) noexcept;
    static constexpr int maxRunLength = 64;

    float getThresholdDb() const noexcept { return thresholdDb; }
    float getRatio() const noexcept { return ratio; }
    float getGainDb() const noexcept { return gainDb; }

private:
    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    float thresholdDb = -70.0f;
    float ratio = 1.0f;
    // -(1 - 1 / ratio), derived with the ratio: dB of reduction per dB under the threshold.
    float expansionSlope = -0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    // The follower and the gain move in dB, where the attack and release sound even at every
    // level; a linear-level follower (the framework's ballistics filter) would change the release.
    float envelopeDb = -100.0f;
    float gainDb = 0.0f;
    dsp::PeakLevelMemo ownLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGate)
};
