#pragma once

#include <juce_dsp/juce_dsp.h>

namespace dsp
{
// Runs a mono IIR filter over a run of samples in place: one pass with the coefficients and
// state in registers, rather than a call per sample that checks the filter's order each time.
inline void filterInPlace (juce::dsp::IIR::Filter<float>& filter, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    float* channels[] = {samples};
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t)numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace dsp
