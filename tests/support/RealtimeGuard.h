#pragma once

// Counts heap allocations (operator new in all its forms, aligned ones included, and C's malloc,
// calloc, realloc, posix_memalign, aligned_alloc, memalign, valloc and pvalloc), frees (every
// delete and free of a block) and blocking mutex locks made by the current thread while a
// RealtimeGuard is alive. Used to prove the audio path is real-time safe.
struct RealtimeGuard
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer intercepts the allocator and the locks itself, and a replacement of its
    // entry points runs before it is ready: under it nothing is counted, and the real-time
    // tests skip.
    static constexpr bool counts = false;
#else
    static constexpr bool counts = true;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // AddressSanitizer owns malloc and friends; replacing them under it breaks its start-up,
    // so the sanitizer build counts operator new and the locks only.
    static constexpr bool countsCAllocations = false;
#else
    static constexpr bool countsCAllocations = true;
#endif

    RealtimeGuard();
    ~RealtimeGuard();

    long allocations() const noexcept;
    long frees() const noexcept;
    long locks() const noexcept;

private:
    long startAllocations, startFrees, startLocks;
};
