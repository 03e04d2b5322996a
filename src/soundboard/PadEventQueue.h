#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Trigger and release requests (and the settings that must stay in order with them) on their way to the audio thread.
// Any thread may push (pad widgets and hotkeys on the message thread, MIDI on the audio thread); only the audio thread
// pops. Neither side ever waits or allocates: a full queue drops the request. Bounded multi-producer queue after D.
// Vyukov: each cell's sequence number tells producers and the consumer whose turn the cell is.
class PadEventQueue final
{
public:
    enum class Kind : std::int8_t
    {
        trigger,
        release,
        // Queued behind earlier triggers, so they cannot refill the queue it empties.
        dropPendingRestarts
    };

    struct Event
    {
        std::int8_t pad = 0;
        Kind kind = Kind::trigger;
        // The pad's file generation when the request was made: a request that outlives a load or clear is dropped.
        std::uint32_t generation = 0;
    };

    static constexpr std::size_t capacity = 256;

    PadEventQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (Event event) noexcept
    {
        auto pos = enqueuePos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[pos & mask];
            const auto seq = cell.sequence.load (std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t> (seq) - static_cast<std::intptr_t> (pos);

            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.event = event;
                    cell.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = enqueuePos.load (std::memory_order_relaxed);
            }
        }
    }

    // Single consumer. A producer that has claimed a cell but not yet filled it
    // simply makes this return false until the next call.
    bool pop (Event& event) noexcept
    {
        const auto pos = dequeuePos;
        auto& cell = cells[pos & mask];
        const auto seq = cell.sequence.load (std::memory_order_acquire);

        if (static_cast<std::intptr_t> (seq) - static_cast<std::intptr_t> (pos + 1) != 0)
            return false;

        event = cell.event;
        cell.sequence.store (pos + capacity, std::memory_order_release);
        dequeuePos = pos + 1;
        return true;
    }

private:
    static constexpr std::size_t mask = capacity - 1;
    static_assert ((capacity & mask) == 0, "capacity must be a power of two");

    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        Event event;
    };

    std::array<Cell, capacity> cells;
    std::atomic<std::size_t> enqueuePos{0};
    std::size_t dequeuePos = 0;

    PadEventQueue (const PadEventQueue&) = delete;
    PadEventQueue& operator= (const PadEventQueue&) = delete;
};
