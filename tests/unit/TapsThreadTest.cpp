// Emptying the taps' FIFOs while the editor side keeps reading them.

#include <gtest/gtest.h>

#include "client/hw/processor/HwTaps.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using qelmora::hw::MeterFrame;
using qelmora::hw::Taps;

// The audio side writes numbered frames and samples and now and then prepares (resets) while
// the editor side keeps reading. The reader must see each item at most once, in order, never a
// torn or stale slot, and after the last reset exactly what came after it.
TEST(TapsThread, ResetsWhileTheReaderRunsLoseAndRepeatNothing)
{
    auto taps = std::make_unique<Taps>();
    taps->streamsOn = true;
    constexpr int kItems = 60000;
    constexpr int kLastReset = 55000;
    std::atomic<bool> writerDone{false};

    std::vector<float> framesSeen;
    std::vector<float> samplesSeen;
    framesSeen.reserve(kItems);
    samplesSeen.reserve(kItems);

    const auto readSome = [&]
    {
        MeterFrame frames[64];
        const auto got = taps->readFrames(frames, 64);
        for (int i = 0; i < got; ++i)
            framesSeen.push_back(frames[i].thresholdDb);
        float samples[256];
        const auto n = taps->outMid.read(samples, 256);
        samplesSeen.insert(samplesSeen.end(), samples, samples + n);
    };

    std::thread writer(
        [&]
        {
            for (int item = 0; item < kItems; ++item)
            {
                // Wait for room, so that nothing is dropped and every loss is the reset's.
                while (taps->frameFifo.getFreeSpace() < 1 || taps->outMid.fifo.getFreeSpace() < 1)
                    std::this_thread::yield();
                if ((item < kLastReset && item % 5000 == 1000) || item == kLastReset)
                    taps->requestReset();
                MeterFrame frame;
                const float sample = static_cast<float>(item);
                frame.thresholdDb = sample; // numbered: the taps leave this field alone
                taps->tapOutput(&sample, nullptr, 1, frame);
            }
            writerDone = true;
        });
    while (!writerDone)
        readSome();
    writer.join();
    while (taps->numFramesReady() > 0 || taps->outMid.numReady() > 0)
        readSome();

    const auto check = [&](const auto& seen)
    {
        ASSERT_FALSE(seen.empty());
        for (size_t i = 1; i < seen.size(); ++i)
            ASSERT_LT(seen[i - 1], seen[i]) << "at " << i;
        // Everything from the last reset on arrived.
        size_t from = 0;
        while (from < seen.size() && seen[from] < static_cast<float>(kLastReset))
            ++from;
        ASSERT_EQ(seen.size() - from, static_cast<size_t>(kItems - kLastReset));
        EXPECT_EQ(seen[from], static_cast<float>(kLastReset));
    };
    check(framesSeen);
    check(samplesSeen);
}

} // namespace
