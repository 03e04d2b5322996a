#include "dsp/dynamics/NoiseGate.h"

#include "dsp/blocks/LinkedStereo.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/ExactShortcuts.h"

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

void NoiseGate::processStereoSample (float& left, float& right, dsp::PeakLevelMemo& levels) noexcept
{
    // The upper bound keeps one non-finite sample from locking the follower at infinity.
    const float levelDb = std::min (levels (std::max (std::abs (left), std::abs (right))), 100.0f);

    const float levelFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
    envelopeDb = levelDb + (envelopeDb - levelDb) * levelFactor;

    const float targetDb = envelopeDb < thresholdDb ? expansionSlope * (thresholdDb - envelopeDb) : 0.0f;

    // The gain falls fast and recovers slowly, so the gate opens smoothly after a pause.
    const float gainFactor = gainDb > targetDb ? attackCoefficient : releaseCoefficient;
    gainDb = targetDb + (gainDb - targetDb) * gainFactor;

    // An open gate settles at exactly 0 dB, a gain of exactly 1.
    const float g = gainDb == 0.0f ? 1.0f : gainDb > -100.0f ? dsp::powTenOrOne (gainDb * 0.05f) : 0.0f;
    left *= g;
    right *= g;
}
