#include "dsp/dynamics/OutputLimiter.h"

#include "dsp/blocks/PeakLevels.h"
#include "dsp/blocks/ExactShortcuts.h"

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

namespace
{
// The followers and the gain for one sample pair whose peak level is levelDb. The state is
// passed in, so a run keeps it in registers rather than in the object the samples might alias.
inline __attribute__ ((always_inline)) void limitPair (float& left, float& right, float levelDb, float& envelopeDb,
                                                        float& gainDb, float attackCoefficient,
                                                        float releaseCoefficient) noexcept
{
    const float envFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
    envelopeDb = levelDb + (envelopeDb - levelDb) * envFactor;

    // No threshold or ratio: anything above the ceiling is pulled back to it.
    const float targetDb = std::min (OutputLimiter::ceilingDb - envelopeDb, 0.0f);
    const float gainFactor = gainDb > targetDb ? attackCoefficient : releaseCoefficient;
    gainDb = targetDb + (gainDb - targetDb) * gainFactor;

    // Below the ceiling the gain settles at exactly 0 dB, a gain of exactly 1.
    const float g = gainDb == 0.0f ? 1.0f : gainDb > -100.0f ? dsp::powTenOrOne (gainDb * 0.05f) : 0.0f;
    constexpr float clip = OutputLimiter::clipLevel;
    left = std::clamp (left * g, -clip, clip);
    right = std::clamp (right * g, -clip, clip);
}
} // namespace

void OutputLimiter::processStereoSample (float& left, float& right) noexcept
{
    // A non-finite sample would leave the plug-in as is and wedge both followers (an
    // infinite envelope holds the gain at silence for good): it goes out as silence.
    if (!std::isfinite (left))
        left = 0.0f;
    if (!std::isfinite (right))
        right = 0.0f;

    limitPair (left, right, dsp::peakDb (std::max (std::abs (left), std::abs (right))), envelopeDb, gainDb,
               attackCoefficient, releaseCoefficient);
}

void OutputLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    if (context.isBypassed || block.getNumChannels() == 0 || numSamples == 0)
        return;

    // A mono block is limited as a stereo signal with equal sides.
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    for (auto* channel : {left, right})
        if (channel != nullptr)
            for (int i = 0; i < numSamples; ++i)
                channel[i] = std::isfinite (channel[i]) ? channel[i] : 0.0f;

    // The levels of a run first (no state, four at a time), then the followers sample by sample.
    constexpr int runLength = 64;
    float levels[runLength];
    float envelope = envelopeDb, gain = gainDb;
    const float attack = attackCoefficient, release = releaseCoefficient;
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        dsp::stereoPeakLevelsDb (left + start, (right != nullptr ? right : left) + start, levels, count);
        for (int i = 0; i < count; ++i)
        {
            float copy = left[start + i];
            limitPair (left[start + i], right != nullptr ? right[start + i] : copy, levels[i], envelope, gain, attack,
                       release);
        }
    }
    envelopeDb = envelope;
    gainDb = gain;
}

float getPeakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return -100.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, dsp::peakMagnitude (buffer.getReadPointer (ch), buffer.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, -100.0f);
}
