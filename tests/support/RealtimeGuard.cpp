/*
 * Replaces the global operator new and delete, the C allocation functions (except under
 * AddressSanitizer) and pthread_mutex_lock. Each call bumps a per-thread counter while at least
 * one RealtimeGuard is alive on that thread. A guard records the three counters when it is built
 * and reports how far each has moved since; the counters themselves never reset. The replacements
 * hand the real work to glibc's internal entry points, or to the next pthread_mutex_lock the
 * dynamic linker finds. Under ThreadSanitizer only the guard's bookkeeping is compiled, so nothing
 * ever increments.
 */
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if !defined(__SANITIZE_THREAD__)
#if !defined(__SANITIZE_ADDRESS__)
// glibc's internal allocator entry points do the work without going back through the malloc and
// free replaced below, which would count the same block a second time.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}
#endif
#endif

namespace
{
// Counting happens only while this is above zero, so nested guards share one set of counters.
thread_local int guardDepth = 0;
// The totals for this thread run on, and each guard subtracts what it saw at construction: built
// at allocationCount 40 and read at 43, a guard reports 3.
thread_local long allocationCount = 0;
thread_local long freeCount = 0;
thread_local long lockCount = 0;
} // namespace

// An inner guard's baselines already include what outer guards have counted, so it reports only
// its own span.
RealtimeGuard::RealtimeGuard() : startAllocations (allocationCount), startFrees (freeCount), startLocks (lockCount)
{
    ++guardDepth;
}
RealtimeGuard::~RealtimeGuard()
{
    --guardDepth;
}
long RealtimeGuard::allocations() const noexcept
{
    return allocationCount - startAllocations;
}
long RealtimeGuard::frees() const noexcept
{
    return freeCount - startFrees;
}
long RealtimeGuard::locks() const noexcept
{
    return lockCount - startLocks;
}

#if !defined(__SANITIZE_THREAD__)
namespace
{

// Called before the allocation itself, so a request that then fails is still counted.
void countAllocation() noexcept
{
    if (guardDepth > 0)
        ++allocationCount;
}

// Deleting or freeing a null pointer does nothing, so it is not counted as a free.
void countFree (const void* p) noexcept
{
    if (guardDepth > 0 && p != nullptr)
        ++freeCount;
}

// The allocator's own entry points, so that a block is counted once, by whichever door it came in.
void* rawMalloc (std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer malloc is not replaced here, so std::malloc reaches the sanitizer's
    // allocator without a second count.
    return std::malloc (size);
#else
    return __libc_malloc (size);
#endif
}

void* rawAligned (std::size_t align, std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    void* p = nullptr;
    return posix_memalign (&p, align, size) == 0 ? p : nullptr;
#else
    return __libc_memalign (align, size);
#endif
}

void rawFree (void* p) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    std::free (p);
#else
    __libc_free (p);
#endif
}

void* countedAlloc (std::size_t size)
{
    countAllocation();
    // A zero-byte request becomes one byte, so operator new(0) still yields a distinct non-null
    // pointer.
    if (void* p = rawMalloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    countAllocation();
    if (void* p = rawAligned (static_cast<std::size_t> (align), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p) noexcept
{
    countFree (p);
    rawFree (p);
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAlloc (size);
}
void* operator new[] (std::size_t size)
{
    return countedAlloc (size);
}
// The nothrow forms reuse the throwing path and turn bad_alloc into nullptr; the failed attempt
// has still been counted.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// The array forms forward to the single-object form, so each call is counted once.
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept
{
    return operator new (size, t);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc (size, a);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlignedAlloc (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept
{
    return operator new (size, a, t);
}
// All twelve delete forms ignore the size and alignment hints, because free finds a block's size
// itself and also accepts blocks from memalign.
void operator delete (void* p) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedFree (p);
}

// C code allocates through malloc and friends (the noise suppressor's runtime grows its memory
// with realloc, FFTW takes aligned blocks): glibc's own entry points do the work, the count sees
// every call.
#if !defined(__SANITIZE_ADDRESS__)
extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        // realloc counts as one allocation whatever it does, whether it grows or shrinks the block
        // in place or moves it.
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        countedFree (p);
    }
    int posix_memalign (void** result, std::size_t align, std::size_t size)
    {
        // The count comes first, so a call rejected below with EINVAL is counted as well.
        countAllocation();
        // The alignment rule of POSIX: a power of two that is a multiple of a pointer's size.
        if (align == 0 || (align & (align - 1)) != 0 || align % sizeof (void*) != 0)
            return EINVAL;
        // On failure *result is left untouched and the error is reported only through the return
        // value.
        void* p = __libc_memalign (align, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
    void* aligned_alloc (std::size_t align, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (align, size);
    }
    void* memalign (std::size_t align, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (align, size);
    }
    void* valloc (std::size_t size)
    {
        countAllocation();
        return __libc_valloc (size);
    }
    void* pvalloc (std::size_t size)
    {
        countAllocation();
        return __libc_pvalloc (size);
    }
}
#endif

// Blocking locks are counted; try-locks are not, since they never wait.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    // The real function is looked up once and cached; dlsym with RTLD_NEXT finds the definition
    // that this one hides.
    static std::atomic<LockFn> real{nullptr};
    auto fn = real.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        real.store (fn, std::memory_order_release);
    }
    // Counted before the call, so a lock that has to wait is counted as soon as it is requested.
    if (guardDepth > 0)
        ++lockCount;
    return fn (mutex);
}
#endif
