#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/ParamIDs.h"

// Parameter values that MIDI set on the audio thread and the host has not been told of yet,
// normalised, one slot per parameter of the table and one for the host's bypass (NaN: none). Telling the host takes the
// parameters' listener locks and may post messages, so the audio thread only leaves the value here: the chain reads it
// at once, and the message thread passes it on to the host.
class LearnedValues final
{
public:
    static constexpr int bypassSlot = numParameters;
    static constexpr int numSlots = numParameters + 1;

    LearnedValues() noexcept { clear(); }

    // The identifier of each slot's parameter.
    static juce::String idOf (int index)
    {
        return index == bypassSlot ? ParamIDs::bypass : juce::String (allParameterIds()[index]);
    }

    // Audio thread.
    void set (int index, float normalised) noexcept
    {
        if (index >= 0 && index < numSlots)
            slots[(size_t)index].store (normalised, std::memory_order_release);
    }

    // Any thread: the pending value, NaN when there is none.
    float get (int index) const noexcept { return slots[(size_t)index].load (std::memory_order_relaxed); }

    // Message thread: hands each pending value to tell (index, value), then empties its slot unless
    // a newer value came in meanwhile; that one waits for the next call.
    template <typename Tell>
    void flush (Tell&& tell)
    {
        for (int i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[(size_t)i];
            float value = slot.load (std::memory_order_acquire);
            if (std::isnan (value))
                continue;
            tell (i, value);
            slot.compare_exchange_strong (value, none, std::memory_order_acq_rel);
        }
    }

    // Drops every pending value, e.g. when a whole state is restored over them.
    void clear() noexcept
    {
        for (auto& slot : slots)
            slot.store (none, std::memory_order_release);
    }

    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

private:
    std::array<std::atomic<float>, (size_t)numSlots> slots;
};
