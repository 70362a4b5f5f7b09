/*
 * Replaces the global operator new and delete so that allocations through them raise a count kept
 * per thread. The new forms end in allocate or allocateAligned, and each delete form releases with
 * the matching function, std::free or freeAligned; mixing the two pairs would break on Windows.
 * The query functions add this count to what realtimeCallsOnThisThread reports, so a test reads
 * one before and after the code it checks and compares.
 */
#include "tests/alloc/AllocationCounter.h"

#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <new>

namespace
{

thread_local long long allocations = 0;

void* allocate(std::size_t size)
{
    // Counted before the attempt, so a request that fails still shows up.
    ++allocations;
    // malloc(0) may return null, which would be taken for exhaustion here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // std::aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 *
    // 16 = 32. A size of 0 stays 0 and is replaced by one alignment unit below.
    const std::size_t rounded = (size + align - 1) / align * align;
#ifdef _WIN32
    if (void* p = _aligned_malloc(rounded != 0 ? rounded : align, align))
        return p;
#else
    if (void* p = std::aligned_alloc(align, rounded != 0 ? rounded : align))
        return p;
#endif
    throw std::bad_alloc();
}

void freeAligned(void* p) noexcept
{
#ifdef _WIN32
    _aligned_free(p); // Windows cannot free an aligned block with free()
#else
    std::free(p);
#endif
}

} // namespace

long long qmtest::allocationsOnThisThread() noexcept
{
    return allocations + realtimeCallsOnThisThread().allocations();
}

qmtest::RealtimeCalls qmtest::forbiddenCallsOnThisThread() noexcept
{
    auto calls = realtimeCallsOnThisThread();
    calls.mallocs += allocations;
    return calls;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // allocate reports failure by throwing, and an exception leaving this noexcept function would
    // end the program, so it becomes the null that nothrow callers test for.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    freeAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    freeAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    freeAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    freeAligned(p);
}
