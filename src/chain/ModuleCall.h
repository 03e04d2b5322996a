#pragma once

#include <juce_dsp/juce_dsp.h>

namespace chain
{
// Runs a module in place over the two channels of a block.
template <typename Module>
void processInPlace (Module& module, juce::AudioBuffer<float>& buffer) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2,
                                        static_cast<size_t> (buffer.getNumSamples()));
    module.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// A module seen through a buffer-taking process, for code that runs any effect over a buffer.
template <typename Module>
struct InPlace
{
    Module& module;
    void process (juce::AudioBuffer<float>& buffer) noexcept { processInPlace (module, buffer); }
    void reset() noexcept { module.reset(); }
};
} // namespace chain
