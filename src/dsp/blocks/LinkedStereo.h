#pragma once

#include <juce_dsp/juce_dsp.h>

namespace dsp
{
// Runs a per-sample processor whose two sides share one detector over a block. A mono block is
// fed as both sides, so it is treated exactly as a stereo signal with equal channels.
template <typename PerSample>
void processLinkedStereo (const juce::dsp::ProcessContextReplacing<float>& context,
                          PerSample&& processStereoSample) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    if (context.isBypassed || block.getNumChannels() == 0 || numSamples == 0)
        return;

    auto* left = block.getChannelPointer (0);
    if (block.getNumChannels() > 1)
    {
        auto* right = block.getChannelPointer (1);
        for (size_t i = 0; i < numSamples; ++i)
            processStereoSample (left[i], right[i]);
        return;
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        float copy = left[i];
        processStereoSample (left[i], copy);
    }
}
} // namespace dsp
