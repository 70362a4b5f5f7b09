#pragma once

namespace qelmora::hw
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
} // namespace qelmora::hw
