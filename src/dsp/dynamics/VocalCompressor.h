#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/ExactShortcuts.h"

#include <array>
#include <limits>

// One row of the compressor's curve table (see VocalCompressor.cpp for the values):
// [0] slow weight, [1] medium weight, [2] fast scale, [3..8] slow, medium, fast attack and
// release in ms, [9] ratio and make-up scale, [10] knee scale, [11] threshold scale,
// [12] largest reduction in dB, [13] share of the fast detector's excess.
using CompressorCurve = std::array<float, 14>;

// One row of the colour table: c0 and c1 drive factors, c2 asymmetry, c3 share of the rational
// clipper, c4 output lift.
using CompressorColour = std::array<float, 5>;

constexpr int numCompressorCurves = 7;

// Rows for a curve index, clamped to 0..6.
const CompressorCurve& getCompressorCurve (int index) noexcept;
const CompressorColour& getCompressorColour (int index) noexcept;

// A peak level follower in dB with separate attack and release factors. It follows dB, not
// linear level as the framework's ballistics filter does, so the release stays even in dB.
struct CompressorDetector
{
    double sampleRate = 44100.0;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelopeDb = -100.0f;

    float process (float levelDb) noexcept
    {
        envelopeDb = follow (levelDb, envelopeDb);
        return envelopeDb;
    }

    // The follower's next value from a given one, for runs that keep it in a register.
    float follow (float levelDb, float envelope) const noexcept
    {
        const float factor = levelDb > envelope ? attackCoefficient : releaseCoefficient;
        return levelDb + (envelope - levelDb) * factor;
    }
};

// One-knob vocal compressor with a harmonic colour stage, run per oversampled sample pair.
// The macro knob moves threshold, ratio, knee and make-up together; the curve reshapes that
// path, times three level detectors (slow, medium, fast), says how their reductions combine,
// caps the reduction and picks the colour that the colour knob scales.
class VocalCompressor final
{
public:
    VocalCompressor() noexcept;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Stereo-linked over the first two channels; a single channel is compressed on its own.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Curve index, clamped to 0..6; a new curve recomputes the detectors' time constants.
    void setCurve (int index) noexcept;
    // Both 0..100 (clamped), reached by a 20 ms linear ramp.
    void setMacro (float value) noexcept;
    void setColour (float value) noexcept;

    // Compresses and colours one sample pair in place. For a mono signal pass the sample twice
    // and keep the left.
    void processStereoSample (float& left, float& right) noexcept;
    // The same, taking the peak's level from a memo the detector before it shares.
    void processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept;
    // Compresses and colours a run of sample pairs in place, given each pair's peak level in dB
    // (dsp::gainToDb of the larger magnitude, as a detector before it hands it on); `right` may
    // be null for a mono run. Sample for sample the same as processStereoSample, at a fraction
    // of the cost while the knobs rest.
    void processStereoRun (float* left, float* right, const float* levelsDb, int numSamples) noexcept;

    // Derives threshold, ratio, knee and make-up from a macro value with the current curve.
    void updateMacroSettings (float macro) noexcept;
    // Soft-knee reduction in dB (0 or more) for a level in dB, with the current settings.
    float computeGainReduction (float levelDb) const noexcept;
    // The colour shaper of the current curve, at a drive of 0..1.
    float applyColour (float sample, float drive) const noexcept;

    int getCurve() const noexcept { return curveIndex; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    float getRatio() const noexcept { return ratio; }
    float getKneeDb() const noexcept { return kneeDb; }
    float getMakeupGain() const noexcept { return makeupGain; }
    float getGainReductionDb() const noexcept { return gainReductionDb; }

private:
    // The colour shaper's terms for one curve and drive; they move only with the colour knob,
    // the macro or the curve, so a sample uses them as they are.
    struct ColourShape
    {
        float drive = 0.0f;
        float k = 1.0f, tanhK = 1.0f, halfK = 0.5f;
        float asymmetry = 0.0f, clipperShare = 0.0f, lift = 1.0f;
    };

    static ColourShape makeColourShape (int curve, float drive) noexcept;
    // All of a shape but its tanhK, which a gliding run takes for all its samples at once.
    static ColourShape makeColourTerms (int curve, float drive) noexcept;
    static float shapeColour (float sample, const ColourShape& shape) noexcept;
    static void shapeColourRun (float* samples, int numSamples, const ColourShape& shape) noexcept;
    // The same with a shape per sample: shapeAt (i) gives sample i's. A sample whose shape has
    // next to no drive is left as it is.
    template <typename ShapeAt>
    static void shapeColourRunEach (float* samples, int numSamples, ShapeAt&& shapeAt) noexcept;

    // The knobs' next values, with the settings and colour derived again where they moved.
    void advanceKnobs() noexcept;
    // The same, but a colour derived again is left without its tanhK; returns whether it was.
    bool advanceKnobTerms() noexcept;
    // The reduction's follower one sample on from followed, towards target.
    float followReduction (float target, float followed) const noexcept
    {
        const float factor = target > followed ? gainAttackCoefficient : gainReleaseCoefficient;
        return target + (followed - target) * factor;
    }
    // Up to `runLength` pairs with the settings as they stand.
    void processSettledRun (float* left, float* right, const float* levelsDb, int numSamples) noexcept;
    // Up to `runLength` pairs while a knob glides: the knobs move at every sample, as
    // advanceKnobs moves them before each pair.
    void processGlidingRun (float* left, float* right, const float* levelsDb, int numSamples) noexcept;
    // One sample's detectors followed, and the reduction they ask for (before its follower).
    float reductionTarget (float levelDb, float& slowEnvelope, float& mediumEnvelope,
                           float& fastEnvelope) const noexcept;
    // Linear gains (before make-up) for a run of reductions in dB.
    void reductionGains (const float* reduction, float* gains, int n) const noexcept;
    static constexpr int runLength = 64;

    void updateCurveRow() noexcept;
    void updateTimeConstants() noexcept;

    double sampleRate = 44100.0;
    int curveIndex = 0;
    std::array<CompressorDetector, 3> detectors;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> macroSmoothed{0.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> colourSmoothed{0.0f};
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float kneeDb = 12.0f;
    float makeupGain = 1.0f;
    // Derived with the settings above: 1 - 1 / ratio, half and twice the knee.
    float slope = 0.0f;
    float halfKneeDb = 6.0f;
    float twoKneeDb = 24.0f;
    // The current curve's row as the detectors' mix uses it.
    float slowWeight = 0.0f, mediumWeight = 0.0f, fastScale = 0.0f, fastShare = 0.0f;
    float meanDivisor = 1.0f, maxReductionDb = 0.0f;
    float gainAttackCoefficient = 0.0f;
    float gainReleaseCoefficient = 0.0f;
    float gainReductionDb = 0.0f;
    // What the derived values were last computed from; NaN compares unequal, forcing the first.
    float settingsMacro = std::numeric_limits<float>::quiet_NaN();
    int settingsCurve = -1;
    float colourInput = std::numeric_limits<float>::quiet_NaN();
    int colourCurve = -1;
    ColourShape colour;
    dsp::PeakLevelMemo ownLevels;

    // Copyable (plain values only, no allocation): a chain crossfades a curve change from a
    // copy that goes on with the curve left.
    JUCE_LEAK_DETECTOR (VocalCompressor)
};
