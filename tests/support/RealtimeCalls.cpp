/*
 * Puts counting replacements in front of the allocator and pthread lock functions: each adds to a
 * thread-local RealtimeCalls and then hands the call on to the C library. A test takes a snapshot
 * with realtimeCallsOnThisThread() before and after the code it measures, on the same thread, and
 * subtracts the first from the second. Allocator calls go on through glibc's __libc_ names, lock
 * calls through a dlsym lookup kept per function. In builds that cannot count, snapshots are all
 * zero, so a zero difference proves something only when counted() is true.
 */
#include "tests/support/RealtimeCalls.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
// Clang answers through __has_feature. The test for it is nested because a preprocessor without
// __has_feature could not parse the inner condition.
#define QM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros instead. Should both branches apply, the second
// definition is identical to the first and therefore allowed.
#define QM_SANITIZED 1
#endif
#if defined(__linux__) && defined(__GLIBC__) && !defined(QM_SANITIZED)
// __GLIBC__ comes from a C library header, not from the compiler, so a standard header has to be
// included before this test; the include at the top brings in <string>.
#define QM_COUNT_REALTIME_CALLS 1
#endif

#ifdef QM_COUNT_REALTIME_CALLS
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#endif

namespace qmtest
{

// The left side is the later snapshot: 13 mallocs minus an earlier 10 gives 3. The counters are
// signed, so swapped operands show up as negative counts. A counter added to the struct must also
// be added here, in operator+= and in describe(), or it silently drops out of the results.
RealtimeCalls RealtimeCalls::operator-(const RealtimeCalls& e) const noexcept
{
    RealtimeCalls d;
    d.mallocs = mallocs - e.mallocs;
    d.callocs = callocs - e.callocs;
    d.reallocs = reallocs - e.reallocs;
    d.frees = frees - e.frees;
    d.aligned = aligned - e.aligned;
    d.mutexLocks = mutexLocks - e.mutexLocks;
    d.rwLocks = rwLocks - e.rwLocks;
    d.conditions = conditions - e.conditions;
    return d;
}

RealtimeCalls& RealtimeCalls::operator+=(const RealtimeCalls& m) noexcept
{
    mallocs += m.mallocs;
    callocs += m.callocs;
    reallocs += m.reallocs;
    frees += m.frees;
    aligned += m.aligned;
    mutexLocks += m.mutexLocks;
    rwLocks += m.rwLocks;
    conditions += m.conditions;
    return *this;
}

std::string RealtimeCalls::describe() const
{
    return std::to_string(mallocs) + " malloc, " + std::to_string(callocs) + " calloc, " +
           std::to_string(reallocs) + " realloc, " + std::to_string(frees) + " free, " +
           std::to_string(aligned) + " aligned, " + std::to_string(mutexLocks) + " mutex locks, " +
           std::to_string(rwLocks) + " rwlock locks, " + std::to_string(conditions) +
           " condition calls";
}

} // namespace qmtest

#ifndef QM_COUNT_REALTIME_CALLS

bool qmtest::RealtimeCalls::counted() noexcept
{
    return false;
}

qmtest::RealtimeCalls qmtest::realtimeCallsOnThisThread() noexcept
{
    return {};
}

#else

namespace
{
// Plain data, so a thread reaches it without running anything, even inside the allocator.
__attribute__((tls_model("initial-exec"))) thread_local qmtest::RealtimeCalls calls;

// The C library's own function of a name, found once: the next definition after ours.
template <class Fn> Fn real(std::atomic<void*>& slot, const char* name) noexcept
{
    // The acquire load pairs with the release store below. Two threads may both find the slot
    // empty and look the name up; both then store the same address.
    void* f = slot.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips the executable's own definition. A plain lookup could find the
        // replacement again, which would then call itself without end.
        f = dlsym(RTLD_NEXT, name);
        if (f == nullptr)
            abort();
        slot.store(f, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(f);
}

// The rule posix_memalign sets: a power of two that is also a multiple of the pointer size. With
// 8-byte pointers 16 passes, 24 fails (24 & 23 is 16) and 4 fails (4 % 8 is 4). Zero needs its own
// test, as it would pass the other two.
bool validAlignment(size_t alignment) noexcept
{
    return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof(void*) == 0;
}
} // namespace

bool qmtest::RealtimeCalls::counted() noexcept
{
    return true;
}

qmtest::RealtimeCalls qmtest::realtimeCallsOnThisThread() noexcept
{
    // Returns a copy, so calls made later do not change a snapshot already taken.
    return calls;
}

// C linkage gives these definitions the exact symbol names that other code links against. The
// allocator functions do not use real(), because dlsym may itself allocate and would come back in
// here before an address was known.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void __libc_free(void*);
    void* __libc_memalign(size_t, size_t);
    void* __libc_valloc(size_t);
    void* __libc_pvalloc(size_t);

    void* malloc(size_t size) __THROW
    {
        ++calls.mallocs;
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size) __THROW
    {
        ++calls.callocs;
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, size_t size) __THROW
    {
        // Counts as a realloc whatever the arguments: realloc(nullptr, 64) allocates, yet adds
        // nothing to mallocs.
        ++calls.reallocs;
        return __libc_realloc(p, size);
    }

    void free(void* p) __THROW
    {
        // Freeing null releases nothing, so it is passed on without being counted.
        if (p != nullptr)
            ++calls.frees;
        __libc_free(p);
    }

    int posix_memalign(void** out, size_t alignment, size_t size) __THROW
    {
        // Counted before the checks, so a refused or failed request still shows up as an allocator
        // call.
        ++calls.aligned;
        if (!validAlignment(alignment))
            return EINVAL;
        // Errors are returned as the result, and *out is written only once the memory is there.
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void* aligned_alloc(size_t alignment, size_t size) __THROW
    {
        ++calls.aligned;
        return __libc_memalign(alignment, size);
    }

    void* memalign(size_t alignment, size_t size) __THROW
    {
        ++calls.aligned;
        return __libc_memalign(alignment, size);
    }

    void* valloc(size_t size) __THROW
    {
        ++calls.aligned;
        return __libc_valloc(size);
    }

    void* pvalloc(size_t size) __THROW
    {
        ++calls.aligned;
        return __libc_pvalloc(size);
    }

// One counting replacement per lock call: the counter, then the C library's function.
#define QM_COUNTED(counter, name, params, args) QM_COUNTED_AS(counter, name, params, args, __THROW)
// Waits are cancellation points: the C library declares them without the no-throw mark.
#define QM_COUNTED_AS(counter, name, params, args, mark)                                           \
    int name params mark                                                                           \
    {                                                                                              \
        static std::atomic<void*> slot{nullptr};                                                   \
        ++calls.counter;                                                                           \
        return real<decltype(&::name)>(slot, #name) args;                                          \
    }

    // Each line below expands to a full function with its own static slot. pthread_mutex_lock(m),
    // for example, adds one to calls.mutexLocks and then calls the C library's function of that
    // name. The count comes first, so a try that fails or a wait that times out counts like one
    // that succeeds.
    QM_COUNTED(mutexLocks, pthread_mutex_lock, (pthread_mutex_t * m), (m))
    QM_COUNTED(mutexLocks, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
    QM_COUNTED(mutexLocks, pthread_mutex_timedlock,
               (pthread_mutex_t* __restrict m, const struct timespec* __restrict t), (m, t))
    QM_COUNTED(mutexLocks, pthread_mutex_clocklock,
               (pthread_mutex_t* __restrict m, clockid_t c, const struct timespec* __restrict t),
               (m, c, t))
    QM_COUNTED(rwLocks, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
    QM_COUNTED(rwLocks, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
    QM_COUNTED(rwLocks, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
    QM_COUNTED(rwLocks, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
    QM_COUNTED(rwLocks, pthread_rwlock_timedrdlock,
               (pthread_rwlock_t* __restrict l, const struct timespec* __restrict t), (l, t))
    QM_COUNTED(rwLocks, pthread_rwlock_timedwrlock,
               (pthread_rwlock_t* __restrict l, const struct timespec* __restrict t), (l, t))
    QM_COUNTED_AS(conditions, pthread_cond_wait,
                  (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m), (c, m), )
    QM_COUNTED_AS(conditions, pthread_cond_timedwait,
                  (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m,
                   const struct timespec* __restrict t),
                  (c, m, t), )
    QM_COUNTED_AS(conditions, pthread_cond_clockwait,
                  (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m, clockid_t k,
                   const struct timespec* __restrict t),
                  (c, m, k, t), )
    QM_COUNTED(conditions, pthread_cond_signal, (pthread_cond_t * c), (c))
    QM_COUNTED(conditions, pthread_cond_broadcast, (pthread_cond_t * c), (c))

#undef QM_COUNTED
#undef QM_COUNTED_AS
}

#endif
