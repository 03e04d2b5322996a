#include "dsp/dynamics/NoiseGate.h"

#include "dsp/blocks/LinkedStereo.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/blocks/Simd.h"
#include "dsp/blocks/VectorMath.h"

#include <algorithm>
#include <cmath>

void NoiseGate::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    updateCoefficients();
    reset();
}

void NoiseGate::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    dsp::processLinkedStereo (context, [this] (float& left, float& right) { processStereoSample (left, right); });
}

void NoiseGate::updateCoefficients() noexcept
{
    const float r = static_cast<float> (sampleRate);
    attackCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.001f)) : 0.0f; // 1 ms
    releaseCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.15f)) : 0.0f; // 150 ms
}

void NoiseGate::reset() noexcept
{
    envelopeDb = -100.0f;
    gainDb = 0.0f;
}

void NoiseGate::setAmount (float amount) noexcept
{
    const float a = std::clamp (amount, 0.0f, 100.0f) / 100.0f;
    ratio = 9.0f * a + 1.0f;
    thresholdDb = 40.0f * a - 70.0f;
    expansionSlope = -(1.0f - 1.0f / ratio);
}

void NoiseGate::processStereoSample (float& left, float& right) noexcept
{
    processStereoSample (left, right, ownLevels);
}

namespace
{
// The follower and the gain's follower for one sample whose peak level is levelDb; returns the
// gain in dB.
inline float followLevel (float levelDb, float& envelopeDb, float& gainDb, float thresholdDb, float expansionSlope,
                          float attackCoefficient, float releaseCoefficient) noexcept
{
    // The upper bound keeps one non-finite sample from locking the follower at infinity.
    levelDb = std::min (levelDb, 100.0f);

    const float levelFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
    envelopeDb = levelDb + (envelopeDb - levelDb) * levelFactor;

    const float targetDb = envelopeDb < thresholdDb ? expansionSlope * (thresholdDb - envelopeDb) : 0.0f;

    // The gain falls fast and recovers slowly, so the gate opens smoothly after a pause.
    const float gainFactor = gainDb > targetDb ? attackCoefficient : releaseCoefficient;
    gainDb = targetDb + (gainDb - targetDb) * gainFactor;
    return gainDb;
}

// An open gate settles at exactly 0 dB, a gain of exactly 1; powerOfTen is 10^(gainDb / 20).
inline float gainOf (float gainDb, float powerOfTen) noexcept
{
    return gainDb == 0.0f ? 1.0f : gainDb > -100.0f ? powerOfTen : 0.0f;
}
} // namespace

void NoiseGate::processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept
{
    const float db = followLevel (levels (std::max (std::abs (left), std::abs (right))), envelopeDb, gainDb,
                                  thresholdDb, expansionSlope, attackCoefficient, releaseCoefficient);
    const float g = db == 0.0f ? 1.0f : gainOf (db, dsp::powTenOrOne (db * 0.05f));
    left *= g;
    right *= g;
}

MIVORA_TARGET_CLONES_AVX2 void NoiseGate::processStereoRun (float* left, float* right, float* gatedLevelsDb,
                                                            int n) noexcept
{
    jassert (n <= maxRunLength);
    float peaks[maxRunLength], levels[maxRunLength], gains[maxRunLength];
    for (int i = 0; i < n; ++i)
        peaks[i] = std::max (std::abs (left[i]), std::abs (right[i]));
    dsp::gainToDbRun (peaks, levels, n);

    float envelope = envelopeDb, gain = gainDb;
    bool open = true;
    for (int i = 0; i < n; ++i)
    {
        gains[i] = followLevel (levels[i], envelope, gain, thresholdDb, expansionSlope, attackCoefficient,
                                releaseCoefficient);
        open &= gains[i] == 0.0f;
    }
    envelopeDb = envelope;
    gainDb = gain;

    // An open gate hands on the pairs, and so their levels, as they came.
    std::copy (levels, levels + n, gatedLevelsDb);
    if (open)
        return;

    float exponents[maxRunLength], powers[maxRunLength];
    for (int i = 0; i < n; ++i)
        exponents[i] = gains[i] * 0.05f;
    dsp::powTenRun (exponents, powers, n);
    for (int i = 0; i < n; ++i)
    {
        // Below 2^-30 the power is exactly 1 (see powTenOrOne); the run gives it so too.
        const float g = gainOf (gains[i], std::abs (exponents[i]) < 0x1p-30f ? 1.0f : powers[i]);
        left[i] *= g;
        right[i] *= g;
        peaks[i] = std::max (std::abs (left[i]), std::abs (right[i]));
    }
    dsp::gainToDbRun (peaks, gatedLevelsDb, n);
}
