/*
 * Turns on the processor's flushing of denormal floats while a ScopedFlushDenormals lives, then
 * puts back the control register found at construction. That register belongs to the running
 * thread, so an object must be destroyed on the thread that made it, and nested ones in reverse
 * order.
 */
#include "client/hw/support/HwFlushDenormals.h"

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define QM_FLUSH_MXCSR 1
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_FLUSH_FPCR 1
#endif

namespace qelmora::hw
{

#if defined(QM_FLUSH_MXCSR)
namespace
{
constexpr unsigned kFlushBits = 0x8040; // flush to zero (bit 15), denormals are zero (bit 6)
}

ScopedFlushDenormals::ScopedFlushDenormals() noexcept : saved(_mm_getcsr())
{
    const auto mode = static_cast<unsigned>(saved);
    // One bit alone is not enough: 0x1f80 and 0x9f80 both become 0x9fc0, while 0x9fc0 is left
    // unwritten.
    changed = (mode & kFlushBits) != kFlushBits;
    if (changed)
        _mm_setcsr(mode | kFlushBits);
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    if (changed)
        _mm_setcsr(static_cast<unsigned>(saved));
}
#elif defined(QM_FLUSH_FPCR)
namespace
{
constexpr unsigned long long kFlushBits = 1ull << 24; // FZ
}

ScopedFlushDenormals::ScopedFlushDenormals() noexcept
{
    unsigned long long mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    saved = mode;
    changed = (mode & kFlushBits) == 0;
    if (changed)
        asm volatile("msr fpcr, %0" : : "r"(mode | kFlushBits));
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    if (changed)
        asm volatile("msr fpcr, %0" : : "r"(saved));
}
#else
// With neither register available the guard changes nothing.
ScopedFlushDenormals::ScopedFlushDenormals() noexcept = default;
ScopedFlushDenormals::~ScopedFlushDenormals() = default;
#endif

} // namespace qelmora::hw
