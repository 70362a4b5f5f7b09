#pragma once

#include <algorithm>
#include <atomic>

namespace qelmora::hw
{

// The positions of a single-producer single-consumer ring, as juce::AbstractFifo hands them out
// (one slot always stays free), published with release and read with acquire. The framework's
// own positions are stored sequentially consistent, which on x86 is a full fence: the audio
// thread waited at the end of every block for all of the block's output stores to drain.
//
// The writer alone calls prepareToWrite and finishedWrite, the reader alone prepareToRead and
// finishedRead; the counts may be asked for from either side.
class SpscFifo
{
public:
    explicit SpscFifo(int capacity) noexcept : size(std::max(1, capacity)) {}

    int getTotalSize() const noexcept { return size; }

    int getNumReady() const noexcept
    {
        return ready(start.load(std::memory_order_acquire), end.load(std::memory_order_acquire));
    }

    int getFreeSpace() const noexcept { return size - getNumReady() - 1; }

    void prepareToWrite(int wanted, int& start1, int& size1, int& start2, int& size2) const noexcept
    {
        const int s = start.load(std::memory_order_acquire);
        const int e = end.load(std::memory_order_relaxed);
        const int n = std::min(wanted, size - ready(s, e) - 1);
        split(e, s, n, start1, size1, start2, size2);
    }

    void finishedWrite(int written) noexcept
    {
        if (written > 0)
            end.store(advance(end.load(std::memory_order_relaxed), written),
                      std::memory_order_release);
    }

    void prepareToRead(int wanted, int& start1, int& size1, int& start2, int& size2) const noexcept
    {
        const int s = start.load(std::memory_order_relaxed);
        const int e = end.load(std::memory_order_acquire);
        const int n = std::min(wanted, ready(s, e));
        split(s, e, n, start1, size1, start2, size2);
    }

    void finishedRead(int read) noexcept
    {
        if (read > 0)
            start.store(advance(start.load(std::memory_order_relaxed), read),
                        std::memory_order_release);
    }

private:
    int ready(int s, int e) const noexcept { return e >= s ? e - s : size - (s - e); }

    int advance(int position, int n) const noexcept
    {
        const int next = position + n;
        return next >= size ? next - size : next;
    }

    // n items from `from` on, wrapping at the end; the second part never passes `limit`.
    void split(int from, int limit, int n, int& start1, int& size1, int& start2,
               int& size2) const noexcept
    {
        start2 = 0;
        if (n <= 0)
        {
            start1 = size1 = size2 = 0;
            return;
        }
        start1 = from;
        size1 = std::min(size - from, n);
        size2 = std::min(n - size1, limit);
    }

    const int size;
    std::atomic<int> start{0}; // moved by the reader
    std::atomic<int> end{0};   // moved by the writer
};

} // namespace qelmora::hw
