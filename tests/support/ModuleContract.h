#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace test
{
// What a host hands a module before playback: rate, largest block and channel count.
inline juce::dsp::ProcessSpec processSpec (double sampleRate, int maxBlockSize = 512, int numChannels = 2)
{
    return {sampleRate, (juce::uint32)juce::jmax (0, maxBlockSize), (juce::uint32)juce::jmax (0, numChannels)};
}

// Runs a module over samples [start, start + numSamples) of the buffer as one replacing context
// (the whole buffer by default).
template <typename Module>
void process (Module& module, juce::AudioBuffer<float>& buffer, int start = 0, int numSamples = -1)
{
    const int available = juce::jmax (0, buffer.getNumSamples() - start);
    const int length = numSamples < 0 ? available : juce::jmin (numSamples, available);
    // Built directly rather than by getSubBlock, which asserts on an empty range: modules must
    // take empty blocks too.
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t)buffer.getNumChannels(),
                                        (size_t)juce::jmin (start, buffer.getNumSamples()), (size_t)length);
    module.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace test
