#include "dsp/dynamics/VocalCompressor.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/blocks/Simd.h"
#include "dsp/blocks/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    if (context.isBypassed || block.getNumChannels() == 0 || numSamples == 0)
        return;

    // A mono block is compressed as a stereo signal with equal sides.
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        float levels[runLength];
        for (int i = 0; i < count; ++i)
        {
            const float peak = std::abs (left[start + i]);
            levels[i] = ownLevels (right != nullptr ? std::max (peak, std::abs (right[start + i])) : peak);
        }
        processStereoRun (left + start, right != nullptr ? right + start : nullptr, levels, count);
    }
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

    // Quadratic soft knee, meeting the straight line at the knee's upper edge. Both sides are
    // formed and one chosen, so a run of levels goes through without branches.
    const float x = over + halfKneeDb;
    const float knee = slope * x * x / twoKneeDb;
    const float line = slope * over;
    return 2.0f * over < -kneeDb ? 0.0f : std::abs (2.0f * over) <= kneeDb ? knee : line;
}

float VocalCompressor::applyColour (float a, float b) const noexcept
{
    return shapeColour (a, makeColourShape (curveIndex, b));
}

VocalCompressor::ColourShape VocalCompressor::makeColourShape (int curve, float b) noexcept
{
    auto shape = makeColourTerms (curve, b);
    shape.tanhK = dsp::tanhOf (shape.k);
    return shape;
}

VocalCompressor::ColourShape VocalCompressor::makeColourTerms (int curve, float b) noexcept
{
    const auto& c = getCompressorColour (curve);
    ColourShape shape;
    shape.drive = b;
    shape.k = 1.0f + 2.5f * b * c[0] * c[1];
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
    const float s = dsp::tanhOf (e * shape.k) / shape.tanhK;
    const float q = e / (1.0f + shape.halfK * std::abs (e));
    const float h = s + shape.clipperShare * (q - s);
    return a + shape.drive * (h * shape.lift - a);
}

// Inlined where it is used, so a single shape's run is vectorised in its caller.
template <typename ShapeAt>
inline __attribute__ ((always_inline)) void VocalCompressor::shapeColourRunEach (float* x, int n, ShapeAt&& shapeAt) noexcept
{
    // shapeColour over a run, its tanh taken for the whole run at once.
    float e[runLength], s[runLength];
    for (int i = 0; i < n; ++i)
    {
        const auto& shape = shapeAt (i);
        const float a = x[i];
        e[i] = a + shape.asymmetry * a * std::abs (a);
        s[i] = e[i] * shape.k;
    }
    dsp::tanhRun (s, s, n);
    for (int i = 0; i < n; ++i)
    {
        const auto& shape = shapeAt (i);
        if (!(shape.drive > 0.0001f))
            continue;
        const float a = x[i];
        const float saturated = s[i] / shape.tanhK;
        const float q = e[i] / (1.0f + shape.halfK * std::abs (e[i]));
        const float h = saturated + shape.clipperShare * (q - saturated);
        x[i] = a + shape.drive * (h * shape.lift - a);
    }
}

MIVORA_TARGET_CLONES_AVX2 void VocalCompressor::shapeColourRun (float* x, int n, const ColourShape& shape) noexcept
{
    // One shape for the run, asked once and held in a local the samples' stores cannot alias: the
    // steps after the tanh have no choice left and go through the run in lanes (a lane rounds,
    // divisions too, as the one-by-one instructions do).
    const ColourShape one = shape;
    if (!(one.drive > 0.0001f))
        return;
    shapeColourRunEach (x, n, [&one] (int) -> const ColourShape& { return one; });
}

void VocalCompressor::advanceKnobs() noexcept
{
    if (advanceKnobTerms())
        colour.tanhK = dsp::tanhOf (colour.k);
}

bool VocalCompressor::advanceKnobTerms() noexcept
{
    // The settings, the drive and the colour's terms only move while a knob glides or the
    // curve changes, so they are derived again only then.
    const float m = std::clamp (macroSmoothed.getNextValue(), 0.0f, 100.0f);
    if (!(m == settingsMacro && curveIndex == settingsCurve))
        updateMacroSettings (m);

    // The colour scales with the macro: no compression, no colour.
    const float k = colourSmoothed.getNextValue() / 100.0f * m / 100.0f;
    if (k == colourInput && curveIndex == colourCurve)
        return false;
    colourInput = k;
    colourCurve = curveIndex;
    colour = makeColourTerms (curveIndex, std::pow (std::clamp (k, 0.0f, 1.0f), 1.5f));
    return true;
}

void VocalCompressor::processStereoSample (float& left, float& right) noexcept
{
    processStereoSample (left, right, ownLevels);
}

void VocalCompressor::processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept
{
    const float levelDb = levels (std::max (std::abs (left), std::abs (right)));
    advanceKnobs();
    processSettledRun (&left, &right, &levelDb, 1);
}

void VocalCompressor::processStereoRun (float* left, float* right, const float* levelsDb, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        if (macroSmoothed.isSmoothing() || colourSmoothed.isSmoothing())
        {
            processGlidingRun (l, r, levelsDb + start, count);
        }
        else
        {
            advanceKnobs();
            processSettledRun (l, r, levelsDb + start, count);
        }
    }
}

float VocalCompressor::reductionTarget (float levelDb, float& slowEnvelope, float& mediumEnvelope,
                                        float& fastEnvelope) const noexcept
{
    levelDb = std::min (levelDb, 100.0f);
    slowEnvelope = detectors[0].follow (levelDb, slowEnvelope);
    mediumEnvelope = detectors[1].follow (levelDb, mediumEnvelope);
    fastEnvelope = detectors[2].follow (levelDb, fastEnvelope);
    const float mean = (mediumWeight * computeGainReduction (mediumEnvelope)
                        + slowWeight * computeGainReduction (slowEnvelope))
                       / meanDivisor;
    const float combined =
        mean + fastShare * std::max (fastScale * computeGainReduction (fastEnvelope) - mean, 0.0f);
    return std::min (maxReductionDb, combined);
}

void VocalCompressor::reductionGains (const float* reduction, float* gains, int n) const noexcept
{
    // The powers of ten for the whole run at once, where any reduction is under way.
    // Below the threshold the reduction settles at exactly 0 dB, a gain of exactly 1.
    if (std::all_of (reduction, reduction + n, [] (float r) { return r == 0.0f; }))
    {
        std::fill (gains, gains + n, 1.0f);
        return;
    }
    float exponents[runLength], powers[runLength];
    for (int i = 0; i < n; ++i)
        exponents[i] = -reduction[i] * 0.05f;
    dsp::powTenRun (exponents, powers, n);
    // Each choice formed for every sample and then taken, so the run goes in lanes. An exponent
    // under 2^-30 gives exactly 1 (see powTenOrOne).
    for (int i = 0; i < n; ++i)
    {
        const float power = std::abs (exponents[i]) < 0x1p-30f ? 1.0f : powers[i];
        const float reduced = -reduction[i] <= -100.0f ? 0.0f : power;
        gains[i] = reduction[i] == 0.0f ? 1.0f : reduced;
    }
}

void VocalCompressor::processGlidingRun (float* left, float* right, const float* levelsDb, int n) noexcept
{
    // The settings move at every sample, so the detectors, the reduction and its follower go
    // sample by sample with each sample's own; the powers of ten, the colour's tanh and the
    // shaping, which only read them, then go through the run at once. Each value is the one
    // advanceKnobs and a one-pair processSettledRun would give.
    float reduction[runLength], makeup[runLength];
    ColourShape shapes[runLength];
    bool rebuilt[runLength];
    const float startTanhK = colour.tanhK;
    float slowEnvelope = detectors[0].envelopeDb, mediumEnvelope = detectors[1].envelopeDb,
          fastEnvelope = detectors[2].envelopeDb;
    float followed = gainReductionDb;
    for (int i = 0; i < n; ++i)
    {
        rebuilt[i] = advanceKnobTerms();
        shapes[i] = colour;
        makeup[i] = makeupGain;
        followed = followReduction (reductionTarget (levelsDb[i], slowEnvelope, mediumEnvelope, fastEnvelope), followed);
        reduction[i] = followed;
    }
    detectors[0].envelopeDb = slowEnvelope;
    detectors[1].envelopeDb = mediumEnvelope;
    detectors[2].envelopeDb = fastEnvelope;
    gainReductionDb = followed;

    // A shape keeps the tanhK of the sample it was made at.
    float values[runLength], results[runLength];
    for (int i = 0; i < n; ++i)
        values[i] = shapes[i].k;
    dsp::tanhRun (values, results, n);
    for (int i = 0; i < n; ++i)
        shapes[i].tanhK = rebuilt[i] ? results[i] : i > 0 ? shapes[i - 1].tanhK : startTanhK;
    if (n > 0)
        colour.tanhK = shapes[n - 1].tanhK;

    float gains[runLength];
    reductionGains (reduction, gains, n);
    for (int i = 0; i < n; ++i)
    {
        const float gain = gains[i] * makeup[i];
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
    }

    // The shaper is pure: a side equal to the other comes out as the other does.
    for (auto* x : {left, right})
        if (x != nullptr)
            shapeColourRunEach (x, n, [&shapes] (int i) -> const ColourShape& { return shapes[i]; });
}

MIVORA_TARGET_CLONES_AVX2 void VocalCompressor::processSettledRun (float* left, float* right, const float* levelsDb,
                                                                   int n) noexcept
{
    // The detectors and the reduction's follower depend on their last sample; what lies between
    // them is taken four samples at a time. Each group's detectors, reductions and follower
    // run in one pass, so the follower's steps over one group overlap the detectors' over the
    // next. The gain and colour after them are taken for the whole run at once.
    float reduction[runLength];
    float slowEnvelope = detectors[0].envelopeDb, mediumEnvelope = detectors[1].envelopeDb,
          fastEnvelope = detectors[2].envelopeDb;
    float followed = gainReductionDb;

    // Four at a time in lanes, the same steps as computeGainReduction and the lines below (the
    // compiler will not turn their choices into lanes by itself).
    using Lanes = float __attribute__ ((vector_size (16)));
    using Masks = int __attribute__ ((vector_size (16)));
    const auto reductionOf = [this] (Lanes level)
    {
        const Lanes over = level - thresholdDb;
        const Lanes x = over + halfKneeDb;
        const Lanes knee = slope * x * x / twoKneeDb;
        const Lanes line = slope * over;
        const Lanes twoOver = 2.0f * over;
        Masks bits;
        std::memcpy (&bits, &twoOver, sizeof (bits));
        bits &= 0x7fffffff;
        Lanes magnitude;
        std::memcpy (&magnitude, &bits, sizeof (magnitude));
        return twoOver < -kneeDb ? Lanes{} : magnitude <= kneeDb ? knee : line;
    };
    const auto follow = [this, &followed] (float target) { return followed = followReduction (target, followed); };

    int done = 0;
    for (; done + 4 <= n; done += 4)
    {
        Lanes s, m, f;
        for (int k = 0; k < 4; ++k)
        {
            // The upper bound keeps one non-finite sample from locking the detectors at infinity.
            const float levelDb = std::min (levelsDb[done + k], 100.0f);
            s[k] = slowEnvelope = detectors[0].follow (levelDb, slowEnvelope);
            m[k] = mediumEnvelope = detectors[1].follow (levelDb, mediumEnvelope);
            f[k] = fastEnvelope = detectors[2].follow (levelDb, fastEnvelope);
        }

        // The slow and medium opinions are averaged; the fast one only adds its excess over
        // that average, in the share the curve allows, so transients are caught without pumping.
        const Lanes mean = (mediumWeight * reductionOf (m) + slowWeight * reductionOf (s)) / meanDivisor;
        const Lanes excess = fastScale * reductionOf (f) - mean;
        const Lanes combined = mean + fastShare * (excess < 0.0f ? Lanes{} : excess);
        const Lanes r = combined < maxReductionDb ? combined : maxReductionDb;
        for (int k = 0; k < 4; ++k)
            reduction[done + k] = follow (r[k]);
    }
    for (int i = done; i < n; ++i)
    {
        reduction[i] = follow (reductionTarget (levelsDb[i], slowEnvelope, mediumEnvelope, fastEnvelope));
    }
    detectors[0].envelopeDb = slowEnvelope;
    detectors[1].envelopeDb = mediumEnvelope;
    detectors[2].envelopeDb = fastEnvelope;
    gainReductionDb = followed;

    float gain[runLength];
    reductionGains (reduction, gain, n);
    for (int i = 0; i < n; ++i)
        gain[i] *= makeupGain;

    for (int i = 0; i < n; ++i)
        left[i] *= gain[i];
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] *= gain[i];

    if (colour.drive > 0.0001f)
    {
        // A mono voice arrives on both sides: the shaper is pure, so one pass serves both.
        const bool sameSides = right != nullptr && std::memcmp (left, right, sizeof (float) * (size_t)n) == 0;
        shapeColourRun (left, n, colour);
        if (sameSides)
            std::memcpy (right, left, sizeof (float) * (size_t)n);
        else if (right != nullptr)
            shapeColourRun (right, n, colour);
    }
}
