// A steady editor tick moves every ready meter frame and sample out of the taps and rolls its
// histories without allocating: the buffers were sized once for the most the FIFOs can hold.

#include "tests/alloc/AllocationCounter.h"

#include "client/hw/editor/HwTickBuffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using qelmora::hw::MeterFrame;
using qelmora::hw::Taps;
using qelmora::hw::TickBuffers;

void fill(Taps& taps, int frames, int samples)
{
    std::vector<float> block(static_cast<size_t>(samples), 0.25f);
    for (int i = 0; i < frames; ++i)
    {
        MeterFrame frame;
        taps.tapOutput(block.data(), nullptr, 1, frame);
    }
    taps.inMid.pushMid(block.data(), nullptr, samples);
    taps.outMid.pushMid(block.data(), nullptr, samples);
    taps.outSide.pushSide(block.data(), block.data(), samples);
}
} // namespace

TEST(TickDrainAlloc, FullAndEmptyDrainsAllocateNothing)
{
    auto taps = std::make_unique<Taps>();
    TickBuffers buffers;
    for (const auto& [frames, samples] :
         std::vector<std::pair<int, int>>{{1024, 32767}, {0, 0}, {3, 1470}, {1024, 32767}})
    {
        fill(*taps, frames, samples);
        const auto before = qmtest::allocationsOnThisThread();
        const auto n = buffers.drain(*taps);
        const auto feed = buffers.feed(48000.0, 1.0f / 30.0f, n);
        EXPECT_EQ(qmtest::allocationsOnThisThread(), before) << frames << " frames";
        EXPECT_EQ(feed.numFrames, frames == 1024 ? 1023 : frames); // the FIFO keeps one slot free
        EXPECT_EQ(feed.numFresh, samples);
    }
}
