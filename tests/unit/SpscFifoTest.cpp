// The taps' FIFO positions must be the framework's: the readers and writers were written against
// juce::AbstractFifo's blocks, wrap-around and one free slot.

#include <gtest/gtest.h>

#include "client/hw/support/HwSpscFifo.h"

#include <juce_core/juce_core.h>

#include <array>

namespace
{
using qelmora::hw::SpscFifo;

// The blocks a request is given, by our FIFO or by the framework's.
template <class Fifo> std::array<int, 4> blocks(bool write, Fifo& fifo, int n)
{
    std::array<int, 4> b{};
    if (write)
        fifo.prepareToWrite(n, b[0], b[1], b[2], b[3]);
    else
        fifo.prepareToRead(n, b[0], b[1], b[2], b[3]);
    return b;
}

// Random requests, some finished only in part, over sizes that wrap on nearly every step.
TEST(SpscFifo, HandsOutTheFrameworksBlocksForAnySequence)
{
    for (const int capacity : {1, 2, 3, 8, 17})
    {
        SpscFifo ours(capacity);
        juce::AbstractFifo theirs(capacity);
        juce::Random random(capacity);
        for (int step = 0; step < 5000; ++step)
        {
            const bool write = random.nextBool();
            const int wanted = random.nextInt(capacity + 3) - 1; // -1 to capacity + 1
            const auto a = blocks(write, ours, wanted);
            ASSERT_EQ(a, blocks(write, theirs, wanted))
                << "capacity " << capacity << " step " << step << (write ? " write " : " read ")
                << wanted;
            const int done = random.nextInt(a[1] + a[3] + 1);
            if (write)
            {
                ours.finishedWrite(done);
                theirs.finishedWrite(done);
            }
            else
            {
                ours.finishedRead(done);
                theirs.finishedRead(done);
            }
            ASSERT_EQ(ours.getNumReady(), theirs.getNumReady()) << capacity << " " << step;
            ASSERT_EQ(ours.getFreeSpace(), theirs.getFreeSpace()) << capacity << " " << step;
        }
    }
}

TEST(SpscFifo, KeepsOneSlotFreeAndWrapsInTwoBlocks)
{
    SpscFifo fifo(8);
    int s1, n1, s2, n2;
    fifo.prepareToWrite(5, s1, n1, s2, n2);
    fifo.finishedWrite(n1 + n2);
    fifo.prepareToRead(3, s1, n1, s2, n2);
    fifo.finishedRead(n1 + n2);

    fifo.prepareToWrite(100, s1, n1, s2, n2);
    EXPECT_EQ((std::array<int, 4>{s1, n1, s2, n2}), (std::array<int, 4>{5, 3, 0, 2}));
    fifo.finishedWrite(n1 + n2);
    EXPECT_EQ(fifo.getNumReady(), 7);
    EXPECT_EQ(fifo.getFreeSpace(), 0);

    fifo.prepareToRead(100, s1, n1, s2, n2);
    EXPECT_EQ((std::array<int, 4>{s1, n1, s2, n2}), (std::array<int, 4>{3, 5, 0, 2}));
}
} // namespace
