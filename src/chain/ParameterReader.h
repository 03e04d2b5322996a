#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

#include "core/ParamIDs.h"

// The chain's one way to the parameters: the tree's raw value pointers, cached once, read in
// natural units. Stages read each value once per block through it.
class ParameterReader final
{
public:
    explicit ParameterReader (juce::AudioProcessorValueTreeState& tree);

    float get (ParamIndex index) const noexcept
    {
        const auto i = static_cast<size_t> (index);
        const float value = values[i]->load (std::memory_order_relaxed);
        // A host or a damaged state can deliver NaN; no stage should ever see it.
        return std::isfinite (value) ? value : defaults[i];
    }

private:
    std::array<std::atomic<float>*, static_cast<size_t> (numParameters)> values{};
    std::array<float, static_cast<size_t> (numParameters)> defaults{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterReader)
};
