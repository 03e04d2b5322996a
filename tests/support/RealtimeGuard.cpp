#include "support/RealtimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local int guardDepth = 0;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

void* countedAlloc (std::size_t size)
{
    if (guardDepth > 0)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    if (guardDepth > 0)
        ++allocationCount;
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<std::size_t> (align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

RealtimeGuard::RealtimeGuard() : startAllocations (allocationCount), startLocks (lockCount)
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
long RealtimeGuard::locks() const noexcept
{
    return lockCount - startLocks;
}

void* operator new (std::size_t size)
{
    return countedAlloc (size);
}
void* operator new[] (std::size_t size)
{
    return countedAlloc (size);
}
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
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

// C code allocates through malloc and friends (the noise suppressor's runtime grows its memory
// with realloc): glibc's own entry points do the work, the count sees every call.
#if !defined(__SANITIZE_ADDRESS__)
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)
    {
        if (guardDepth > 0)
            ++allocationCount;
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        if (guardDepth > 0)
            ++allocationCount;
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        if (guardDepth > 0)
            ++allocationCount;
        return __libc_realloc (p, size);
    }
}
#endif

// Blocking locks are counted; try-locks are not, since they never wait.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    static std::atomic<LockFn> real{nullptr};
    auto fn = real.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        real.store (fn, std::memory_order_release);
    }
    if (guardDepth > 0)
        ++lockCount;
    return fn (mutex);
}
