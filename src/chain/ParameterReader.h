#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

#include "core/LearnedValues.h"
#include "core/ParamIDs.h"

// The chain's one way to the parameters: the tree's raw value pointers, cached once, read in
// natural units. Stages read each value once per block through it. A value MIDI set that the
// host has not been told of yet comes first, so the sound follows a controller at once.
class ParameterReader final
{
public:
    explicit ParameterReader (juce::AudioProcessorValueTreeState& tree, const LearnedValues* learned = nullptr);

    float get (ParamIndex index) const noexcept
    {
        const auto i = static_cast<size_t> (index);
        const float pending = learned != nullptr ? learned->get (static_cast<int> (index)) : LearnedValues::none;
        // Converted as the tree will convert it once the host is told, so nothing moves then.
        const float value = std::isnan (pending) ? values[i]->load (std::memory_order_relaxed)
                                                 : parameters[i]->convertFrom0to1 (pending);
        // A host or a damaged state can deliver NaN; no stage should ever see it.
        return std::isfinite (value) ? value : defaults[i];
    }

private:
    std::array<std::atomic<float>*, static_cast<size_t> (numParameters)> values{};
    std::array<juce::RangedAudioParameter*, static_cast<size_t> (numParameters)> parameters{};
    const LearnedValues* const learned;
    std::array<float, static_cast<size_t> (numParameters)> defaults{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterReader)
};
