#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/blocks/DspUtils.h"

// Small block operations the stages share. The chain's buffers have two channels.
namespace chain
{
// A two-channel view of a scratch buffer over the current block's length.
inline juce::AudioBuffer<float> blockView (juce::AudioBuffer<float>& scratch, int numSamples) noexcept
{
    return juce::AudioBuffer<float> (scratch.getArrayOfWritePointers(), 2, 0, numSamples);
}

// Copies the voice into a send when it is on; otherwise silences the send so its tail rings out.
inline void feedSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& voice, bool on) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (on)
            send.copyFrom (ch, 0, voice, ch, 0, voice.getNumSamples());
        else
            juce::FloatVectorOperations::clear (send.getWritePointer (ch), send.getNumSamples());
    }
}

inline void addScaled (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, float gain) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (ch), source.getReadPointer (ch), gain,
                                                      buffer.getNumSamples());
}

inline float percentToFraction (float percent) noexcept
{
    return juce::jlimit (0.0f, 1.0f, percent / 100.0f);
}

// -100 dB and below is silence; unity leaves the block untouched.
inline void applyGainDb (juce::AudioBuffer<float>& buffer, float db) noexcept
{
    const float gain = dsp::dbToGain (db);
    if (gain != 1.0f)
        buffer.applyGain (gain);
}
} // namespace chain
