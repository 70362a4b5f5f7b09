#pragma once

#include <string>

// Counts, per thread, the calls a real-time path must never make: the C allocator's (malloc,
// calloc, realloc, free, posix_memalign and the other aligned forms) and the POSIX locks' (mutex
// lock, rwlock lock, condition wait and signal). The counting functions replace the C library's
// in the executable that links RealtimeCalls.cpp, so they also see the calls of plug-in binaries
// it loads. Only on Linux with glibc and without a sanitizer, which has such replacements of
// its own; elsewhere nothing is counted and counted() says so.
namespace qmtest
{

struct RealtimeCalls
{
    long long mallocs = 0, callocs = 0, reallocs = 0, frees = 0, aligned = 0;
    long long mutexLocks = 0, rwLocks = 0, conditions = 0;

    long long allocations() const noexcept { return mallocs + callocs + reallocs + aligned; }
    long long allocatorCalls() const noexcept { return allocations() + frees; }
    long long locks() const noexcept { return mutexLocks + rwLocks + conditions; }

    RealtimeCalls operator-(const RealtimeCalls& earlier) const noexcept;
    RealtimeCalls& operator+=(const RealtimeCalls& more) noexcept;
    std::string describe() const;

    static bool counted() noexcept;
};

RealtimeCalls realtimeCallsOnThisThread() noexcept;

} // namespace qmtest
