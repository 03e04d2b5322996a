#pragma once

#include <juce_dsp/juce_dsp.h>

namespace chain
{
// Runs a module in place over every channel of a buffer (a mono buffer reaches the module as it is).
template <typename Module>
void processInPlace (Module& module, juce::AudioBuffer<float>& buffer) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer);
    module.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// A module seen through a buffer-taking process, for code that runs any effect over a buffer.
template <typename Module>
struct InPlace
{
    Module& module;
    void process (juce::AudioBuffer<float>& buffer) noexcept { processInPlace (module, buffer); }
    void reset() noexcept { module.reset(); }
    void clearTail() noexcept { module.clearTail(); }
    void skipSilence (int numSamples) noexcept { module.skipSilence (numSamples); }
};
} // namespace chain
