/*
 * Sets the flush bit in AArch64's FPCR on construction and writes the saved register back on
 * destruction.
 */
#include "units/ombrix/BrovaFlushDenormals.h"

namespace brova
{

#if defined(BROVA_FLUSH_MXCSR)
// Defined inline in the header.
#elif defined(BROVA_FLUSH_FPCR)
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
    // A nested object found the bit already set, so it leaves the restore to the outer one.
    if (changed)
        asm volatile("msr fpcr, %0" : : "r"(saved));
}
#else
// With neither macro defined, the object leaves the processor's mode alone.
ScopedFlushDenormals::ScopedFlushDenormals() noexcept = default;
ScopedFlushDenormals::~ScopedFlushDenormals() = default;
#endif

} // namespace brova
