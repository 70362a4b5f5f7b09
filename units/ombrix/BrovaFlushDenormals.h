#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define BROVA_FLUSH_MXCSR 1
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define BROVA_FLUSH_FPCR 1
#endif

namespace brova
{
// Flush-to-zero and denormals-are-zero for the life of the object, on processors where the
// control register has them; the caller's mode comes back at the end. Writes the register only
// when the mode has to change, so a caller that already flushes (most hosts, and every nested
// use) pays one read: writing it stalls the processor far longer.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned long long saved = 0;
    bool changed = false;
};

#if defined(BROVA_FLUSH_MXCSR)
// Inline: called out of line, the same writes cost a block anything from nothing to 45 ns more,
// depending on where the linker had placed the code.
inline ScopedFlushDenormals::ScopedFlushDenormals() noexcept : saved(_mm_getcsr())
{
    constexpr unsigned kFlushBits = 0x8040; // flush to zero (bit 15), denormals are zero (bit 6)
    const auto mode = static_cast<unsigned>(saved);
    changed = (mode & kFlushBits) != kFlushBits;
    if (changed)
        _mm_setcsr(mode | kFlushBits);
}

inline ScopedFlushDenormals::~ScopedFlushDenormals()
{
    if (changed)
        _mm_setcsr(static_cast<unsigned>(saved));
}
#endif
} // namespace brova
