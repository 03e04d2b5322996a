#pragma once

// Counts heap allocations (operator new, and C's malloc, calloc and realloc) and blocking
// mutex locks made by the current thread while a RealtimeGuard is alive. Used to prove the
// audio path is real-time safe.
struct RealtimeGuard
{
    RealtimeGuard();
    ~RealtimeGuard();

    long allocations() const noexcept;
    long locks() const noexcept;

private:
    long startAllocations, startLocks;
};
