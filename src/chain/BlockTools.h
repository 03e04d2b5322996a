#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/GlidingValue.h"

// Small block operations the stages share. The chain's buffers have two channels.
namespace chain
{
// A two-channel view of a scratch buffer over the current block's length.
inline juce::AudioBuffer<float> blockView (juce::AudioBuffer<float>& scratch, int numSamples) noexcept
{
    return juce::AudioBuffer<float> (scratch.getArrayOfWritePointers(), 2, 0, numSamples);
}

inline void addScaled (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, float gain) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (ch), source.getReadPointer (ch), gain,
                                                      buffer.getNumSamples());
}

// Adds source at a gain that glides to a new setting instead of stepping at the block start.
inline void addGliding (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source,
                        GlidingValue& gain) noexcept
{
    gain.markRunning();
    if (!gain.isGliding())
    {
        addScaled (buffer, source, gain.getTarget());
        return;
    }
    const int n = buffer.getNumSamples();
    auto ramp = gain.ramp();
    for (int ch = 0; ch < 2; ++ch)
    {
        ramp = gain.ramp();
        auto* out = buffer.getWritePointer (ch);
        const auto* in = source.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] += in[i] * ramp.getNextValue();
    }
    gain.advanceTo (ramp);
}

inline float percentToFraction (float percent) noexcept
{
    return juce::jlimit (0.0f, 1.0f, percent / 100.0f);
}

// -100 dB and below is silence; a new setting glides over 20 ms; a steady unity gain leaves the
// block untouched.
inline void applyGainDb (GlidingValue& gain, juce::AudioBuffer<float>& buffer, float db) noexcept
{
    gain.setTarget (dsp::dbToGain (db));
    gain.applyGain (juce::dsp::AudioBlock<float> (buffer));
}
} // namespace chain
