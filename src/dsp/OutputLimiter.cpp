#include "dsp/OutputLimiter.h"

#include "dsp/LinkedStereo.h"
#include "dsp/ExactShortcuts.h"

#include <algorithm>
#include <cmath>

void OutputLimiter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    updateCoefficients();
    reset();
}

void OutputLimiter::updateCoefficients() noexcept
{
    const auto r = static_cast<float> (sampleRate);
    attackCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.0003f)) : 0.0f;
    releaseCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.1f)) : 0.0f;
}

void OutputLimiter::reset() noexcept
{
    envelopeDb = -100.0f;
    gainDb = 0.0f;
}

void OutputLimiter::processStereoSample (float& left, float& right) noexcept
{
    // A non-finite sample would leave the plug-in as is and wedge both followers (an
    // infinite envelope holds the gain at silence for good): it goes out as silence.
    if (!std::isfinite (left))
        left = 0.0f;
    if (!std::isfinite (right))
        right = 0.0f;

    const float peak = std::max (std::abs (left), std::abs (right));
    const float levelDb = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;

    const float envFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
    envelopeDb = levelDb + (envelopeDb - levelDb) * envFactor;

    // No threshold or ratio: anything above the ceiling is pulled back to it.
    const float targetDb = std::min (ceilingDb - envelopeDb, 0.0f);
    const float gainFactor = gainDb > targetDb ? attackCoefficient : releaseCoefficient;
    gainDb = targetDb + (gainDb - targetDb) * gainFactor;

    // Below the ceiling the gain settles at exactly 0 dB, a gain of exactly 1.
    const float g = gainDb == 0.0f ? 1.0f : gainDb > -100.0f ? dsp::powTenOrOne (gainDb * 0.05f) : 0.0f;
    left = std::clamp (left * g, -clipLevel, clipLevel);
    right = std::clamp (right * g, -clipLevel, clipLevel);
}

void OutputLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    dsp::processLinkedStereo (context, [this] (float& left, float& right) { processStereoSample (left, right); });
}

float getPeakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return -100.0f;

    const float peak = buffer.getMagnitude (0, buffer.getNumSamples());
    return juce::Decibels::gainToDecibels (peak, -100.0f);
}
