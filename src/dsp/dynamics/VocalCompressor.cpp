#include "dsp/dynamics/VocalCompressor.h"

#include "dsp/blocks/LinkedStereo.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/ExactShortcuts.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rows: "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk".
constexpr std::array<CompressorCurve, numCompressorCurves> curveTable{{
    {0.55f, 0.35f, 0.1f, 45.0f, 350.0f, 15.0f, 120.0f, 3.0f, 80.0f, 0.85f, 1.3f, 1.0f, 10.0f, 0.25f},
    {0.15f, 0.4f, 0.45f, 30.0f, 180.0f, 8.0f, 60.0f, 0.5f, 35.0f, 1.4f, 0.5f, 1.1f, 14.0f, 0.9f},
    {0.6f, 0.3f, 0.1f, 40.0f, 400.0f, 18.0f, 150.0f, 3.0f, 90.0f, 0.6f, 1.6f, 0.9f, 8.0f, 0.2f},
    {0.45f, 0.25f, 0.3f, 35.0f, 300.0f, 12.0f, 100.0f, 1.0f, 45.0f, 1.0f, 1.0f, 1.0f, 12.0f, 0.65f},
    {0.1f, 0.45f, 0.45f, 25.0f, 160.0f, 6.0f, 50.0f, 0.4f, 30.0f, 1.5f, 0.6f, 1.15f, 16.0f, 0.85f},
    {0.35f, 0.35f, 0.3f, 30.0f, 220.0f, 10.0f, 80.0f, 0.8f, 40.0f, 1.1f, 1.1f, 1.0f, 13.0f, 0.7f},
    {0.45f, 0.4f, 0.15f, 50.0f, 450.0f, 20.0f, 160.0f, 2.0f, 100.0f, 0.75f, 1.5f, 0.95f, 9.0f, 0.3f},
}};

constexpr std::array<CompressorColour, numCompressorCurves> colourTable{{
    {0.5f, 1.2f, 0.15f, 0.7f, 0.1f},
    {0.9f, 1.8f, 0.05f, 0.25f, 0.25f},
    {0.35f, 1.0f, 0.1f, 0.8f, 0.05f},
    {0.55f, 1.3f, 0.12f, 0.5f, 0.12f},
    {0.7f, 1.5f, 0.08f, 0.35f, 0.2f},
    {1.0f, 1.6f, 0.35f, 0.6f, -0.15f},
    {0.4f, 1.1f, 0.05f, 0.85f, 0.05f},
}};

float followerCoefficient (float milliseconds, float rate) noexcept
{
    const float samples = milliseconds * 0.001f * rate;
    return samples > 0.0f ? std::exp (-1.0f / samples) : 0.0f;
}
} // namespace

const CompressorCurve& getCompressorCurve (int index) noexcept
{
    return curveTable[static_cast<size_t> (std::clamp (index, 0, numCompressorCurves - 1))];
}

const CompressorColour& getCompressorColour (int index) noexcept
{
    return colourTable[static_cast<size_t> (std::clamp (index, 0, numCompressorCurves - 1))];
}

VocalCompressor::VocalCompressor() noexcept
{
    updateCurveRow();
}

void VocalCompressor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;

    const int rampSteps = static_cast<int> (std::floor (sampleRate * 0.02)); // 20 ms
    macroSmoothed.reset (std::max (rampSteps, 0));
    colourSmoothed.reset (std::max (rampSteps, 0));
    // The knobs' defaults, not their positions: the chain sets the targets in its next block.
    macroSmoothed.setCurrentAndTargetValue (0.0f);
    colourSmoothed.setCurrentAndTargetValue (100.0f);

    const float r = static_cast<float> (sampleRate);
    gainAttackCoefficient = followerCoefficient (2.0f, r);
    gainReleaseCoefficient = followerCoefficient (12.0f, r);

    for (auto& d : detectors)
        d.sampleRate = sampleRate;

    updateTimeConstants();
    reset();
}

void VocalCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    dsp::processLinkedStereo (context, [this] (float& left, float& right) { processStereoSample (left, right); });
}

void VocalCompressor::reset() noexcept
{
    for (auto& d : detectors)
        d.envelopeDb = -100.0f;

    gainReductionDb = 0.0f;
}

void VocalCompressor::setCurve (int index) noexcept
{
    // The chain sets the curve every block; the time constants only move with the curve.
    index = std::clamp (index, 0, numCompressorCurves - 1);
    if (index == curveIndex)
        return;
    curveIndex = index;
    updateTimeConstants();
}

void VocalCompressor::updateCurveRow() noexcept
{
    const auto& row = getCompressorCurve (curveIndex);
    slowWeight = row[0];
    mediumWeight = row[1];
    fastScale = row[2];
    meanDivisor = std::max (row[0] + row[1], 0.0001f);
    maxReductionDb = row[12];
    fastShare = row[13];
}

void VocalCompressor::updateTimeConstants() noexcept
{
    updateCurveRow();
    const auto& row = getCompressorCurve (curveIndex);
    const float r = static_cast<float> (sampleRate);

    for (size_t k = 0; k < detectors.size(); ++k)
    {
        detectors[k].attackCoefficient = followerCoefficient (row[3 + 2 * k], r);
        detectors[k].releaseCoefficient = followerCoefficient (row[4 + 2 * k], r);
        detectors[k].sampleRate = sampleRate;
    }
}

void VocalCompressor::setMacro (float value) noexcept
{
    macroSmoothed.setTargetValue (std::clamp (value, 0.0f, 100.0f));
}

void VocalCompressor::setColour (float value) noexcept
{
    colourSmoothed.setTargetValue (std::clamp (value, 0.0f, 100.0f));
}

void VocalCompressor::updateMacroSettings (float macro) noexcept
{
    // The macro path bends at 50: the first half raises ratio and make-up gently at a full
    // 12 dB knee, the second half pushes the threshold down and hardens the knee.
    float thresholdBase, ratioBase, kneeBase, makeupBase;
    if (macro <= 50.0f)
    {
        const float c = macro / 50.0f;
        thresholdBase = -8.0f * c;
        ratioBase = 1.0f + 2.0f * c;
        kneeBase = 12.0f;
        makeupBase = 3.0f * c;
    }
    else
    {
        const float d = (macro - 50.0f) / 50.0f;
        thresholdBase = -8.0f - 8.0f * d;
        ratioBase = 3.0f + 3.0f * d;
        kneeBase = 12.0f - 6.0f * d;
        makeupBase = 3.0f + 4.0f * d;
    }

    const auto& row = getCompressorCurve (curveIndex);
    thresholdDb = thresholdBase * row[11];
    ratio = std::max (1.0f + (ratioBase - 1.0f) * row[9], 1.0f);
    kneeDb = std::max (kneeBase * row[10], 0.01f);
    makeupGain = dsp::dbToGain (makeupBase * row[9]);
    slope = 1.0f - 1.0f / ratio;
    halfKneeDb = kneeDb * 0.5f;
    twoKneeDb = 2.0f * kneeDb;
    settingsMacro = macro;
    settingsCurve = curveIndex;
}

float VocalCompressor::computeGainReduction (float levelDb) const noexcept
{
    const float over = levelDb - thresholdDb;

    if (2.0f * over < -kneeDb)
        return 0.0f;

    // Quadratic soft knee, meeting the straight line at the knee's upper edge.
    if (std::abs (2.0f * over) <= kneeDb)
    {
        const float x = over + halfKneeDb;
        return slope * x * x / twoKneeDb;
    }

    return slope * over;
}

float VocalCompressor::applyColour (float a, float b) const noexcept
{
    return shapeColour (a, makeColourShape (curveIndex, b));
}

VocalCompressor::ColourShape VocalCompressor::makeColourShape (int curve, float b) noexcept
{
    const auto& c = getCompressorColour (curve);
    ColourShape shape;
    shape.drive = b;
    shape.k = 1.0f + 2.5f * b * c[0] * c[1];
    shape.tanhK = std::tanh (shape.k);
    shape.halfK = 0.5f * shape.k;
    shape.asymmetry = 0.2f * b * c[2];
    shape.clipperShare = c[3];
    shape.lift = 1.0f + 0.05f * b * c[4];
    return shape;
}

float VocalCompressor::shapeColour (float a, const ColourShape& shape) noexcept
{
    // A little even-order asymmetry, then a blend of a tanh saturator (normalised so full scale
    // stays full scale) and a softer rational clipper; the drive fades the result in.
    const float e = a + shape.asymmetry * a * std::abs (a);
    const float s = std::tanh (e * shape.k) / shape.tanhK;
    const float q = e / (1.0f + shape.halfK * std::abs (e));
    const float h = s + shape.clipperShare * (q - s);
    return a + shape.drive * (h * shape.lift - a);
}

void VocalCompressor::processStereoSample (float& left, float& right) noexcept
{
    processStereoSample (left, right, ownLevels);
}

void VocalCompressor::processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept
{
    // The settings, the drive and the colour's terms only move while a knob glides or the
    // curve changes, so they are derived again only then.
    const float m = std::clamp (macroSmoothed.getNextValue(), 0.0f, 100.0f);
    if (!(m == settingsMacro && curveIndex == settingsCurve))
        updateMacroSettings (m);

    // The upper bound keeps one non-finite sample from locking the detectors at infinity.
    const float levelDb = std::min (levels (std::max (std::abs (left), std::abs (right))), 100.0f);

    const float slow = computeGainReduction (detectors[0].process (levelDb));
    const float medium = computeGainReduction (detectors[1].process (levelDb));
    const float fast = computeGainReduction (detectors[2].process (levelDb));

    // The slow and medium opinions are averaged; the fast one only adds its excess over that
    // average, in the share the curve allows, so transients are caught without pumping.
    const float mean = (mediumWeight * medium + slowWeight * slow) / meanDivisor;
    const float combined = mean + fastShare * std::max (fastScale * fast - mean, 0.0f);
    const float target = std::min (maxReductionDb, combined);

    const float factor = target > gainReductionDb ? gainAttackCoefficient : gainReleaseCoefficient;
    gainReductionDb = target + (gainReductionDb - target) * factor;

    // Below the threshold the reduction settles at exactly 0 dB, a gain of exactly 1.
    const float reductionDb = -gainReductionDb;
    const float g = (gainReductionDb == 0.0f  ? 1.0f
                     : reductionDb <= -100.0f ? 0.0f
                                              : dsp::powTenOrOne (reductionDb * 0.05f)) *
                    makeupGain;
    left *= g;
    right *= g;

    // The colour scales with the macro: no compression, no colour.
    const float k = colourSmoothed.getNextValue() / 100.0f * m / 100.0f;
    if (!(k == colourInput && curveIndex == colourCurve))
    {
        colourInput = k;
        colourCurve = curveIndex;
        colour = makeColourShape (curveIndex, std::pow (std::clamp (k, 0.0f, 1.0f), 1.5f));
    }

    if (colour.drive > 0.0001f)
    {
        // A mono voice arrives on both sides: the shaper is pure, so one call serves both.
        const bool sameSides = dsp::sameBits (left, right);
        left = shapeColour (left, colour);
        right = sameSides ? left : shapeColour (right, colour);
    }
}
