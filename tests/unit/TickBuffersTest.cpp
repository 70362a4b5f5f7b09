/*
 * Pushes ramps of known numbers into the three sample streams of Taps, then checks how drain()
 * moves them into the histories of TickBuffers and what feed() hands on from there. Because a
 * ramp's value tells its position, a single history element shows whether samples were shifted,
 * dropped or padded. The order is push, drain, then feed with the count that drain returned; the
 * newest sample ends up at index 8191. One test sends meter frames through tapOutput instead, and
 * the last one checks the text that barSignature builds from a processor.
 */
#include <gtest/gtest.h>

#include "StateFixture.h"
#include "client/hw/editor/HwTickBuffers.h"

#include <memory>
#include <numeric>
#include <vector>

using qelmora::hw::MeterFrame;
using qelmora::hw::Taps;
using qelmora::hw::TickBuffers;

namespace
{
std::vector<float> ramp(int n, float start)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}

// Pushes n samples of a ramp into a stream in blocks, as the audio thread would.
void push(Taps::Stream& stream, const std::vector<float>& samples)
{
    constexpr int block = 512;
    // The last block carries what is left over: 20000 samples go in as 39 blocks of 512 and one of
    // 32.
    for (size_t i = 0; i < samples.size(); i += block)
        stream.pushMid(samples.data() + i, nullptr,
                       static_cast<int>(std::min<size_t>(block, samples.size() - i)));
}

struct TickFixture : testing::Test
{
    // The framework builds a new fixture for each test, so the streams start with nothing ready
    // and the histories with the zeros that some expectations rely on.
    std::unique_ptr<Taps> taps = std::make_unique<Taps>();
    TickBuffers buffers;
};
} // namespace

TEST_F(TickFixture, UnequalStreamsAreCutToTheShorterAtTheirEnd)
{
    // The ramps start 1000 apart, so a value tells its stream as well as its position.
    push(taps->inMid, ramp(100, 1.0f));
    push(taps->outMid, ramp(90, 1001.0f));
    push(taps->outSide, ramp(90, 2001.0f));

    const auto n = buffers.drain(*taps);
    EXPECT_EQ(n, 90);
    const auto feed = buffers.feed(48000.0, 0.03f, n);
    EXPECT_EQ(feed.numFresh, 90);
    EXPECT_EQ(feed.historySize, 8192);
    ASSERT_EQ(buffers.inMidFresh.size(), 90u);
    // The input's first 90 samples, aligned with the 90 outputs; its newest 10 are dropped.
    EXPECT_FLOAT_EQ(feed.inMid[8191], 90.0f);
    EXPECT_FLOAT_EQ(feed.inMid[8192 - 90], 1.0f);
    // One place before the 90 fresh samples, the history still holds its initial zero.
    EXPECT_FLOAT_EQ(feed.inMid[8192 - 91], 0.0f);
    EXPECT_FLOAT_EQ(feed.outMid[8191], 1090.0f);
    EXPECT_FLOAT_EQ(feed.outSide[8192 - 90], 2001.0f);
    EXPECT_EQ(taps->inMid.numReady(), 0); // all ready samples were consumed
}

TEST_F(TickFixture, AShortSideStreamIsPaddedWithZeros)
{
    push(taps->inMid, ramp(50, 1.0f));
    push(taps->outMid, ramp(50, 1.0f));
    push(taps->outSide, ramp(20, 1.0f));
    ASSERT_EQ(buffers.drain(*taps), 50);
    const auto feed = buffers.feed(48000.0, 0.03f, 50);
    EXPECT_FLOAT_EQ(feed.outSide[8192 - 50], 1.0f);
    // The 20 side samples fill indices 8142 to 8161, and the 30 zeros begin at 8162.
    EXPECT_FLOAT_EQ(feed.outSide[8192 - 31], 20.0f);
    EXPECT_FLOAT_EQ(feed.outSide[8192 - 30], 0.0f);
}

TEST_F(TickFixture, MoreSamplesThanTheHistoryReplaceItWithTheNewest)
{
    for (auto* stream : {&taps->inMid, &taps->outMid, &taps->outSide})
        push(*stream, ramp(20000, 1.0f));
    const auto n = buffers.drain(*taps);
    EXPECT_EQ(n, 20000);
    const auto feed = buffers.feed(0.0, 0.03f, n);
    // The count covers all that was drained, so it can be larger than the 8192 samples a history
    // holds.
    EXPECT_EQ(feed.numFresh, 20000);
    for (const auto* history : {feed.inMid, feed.outMid, feed.outSide})
    {
        // Of samples 1 to 20000 the last 8192 remain, which are 11809 to 20000.
        EXPECT_FLOAT_EQ(history[0], 20000.0f - 8191.0f);
        EXPECT_FLOAT_EQ(history[8191], 20000.0f);
    }
    EXPECT_EQ(feed.sampleRate, 44100.0); // no rate from the host
}

TEST_F(TickFixture, HistoriesRollAcrossTicks)
{
    for (int tick = 0; tick < 3; ++tick)
    {
        // Each tick goes on where the last one ended (1 to 1000, 1001 to 2000, 2001 to 3000), so
        // the joined history has to read as one unbroken ramp.
        for (auto* stream : {&taps->inMid, &taps->outMid, &taps->outSide})
            push(*stream, ramp(1000, static_cast<float>(tick * 1000 + 1)));
        ASSERT_EQ(buffers.drain(*taps), 1000);
    }
    EXPECT_FLOAT_EQ(buffers.inMidHistory[8191], 3000.0f);
    EXPECT_FLOAT_EQ(buffers.inMidHistory[8192 - 3000], 1.0f);
    EXPECT_FLOAT_EQ(buffers.inMidHistory[8192 - 3001], 0.0f);
}

TEST_F(TickFixture, NothingReadyLeavesTheHistoriesAndGivesAnEmptyFeed)
{
    push(taps->inMid, ramp(10, 1.0f));
    push(taps->outMid, ramp(10, 1.0f));
    ASSERT_EQ(buffers.drain(*taps), 10);
    const auto before = buffers.inMidHistory;
    const auto n = buffers.drain(*taps);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buffers.inMidHistory, before);
    const auto feed = buffers.feed(96000.0, 0.25f, n);
    EXPECT_EQ(feed.numFrames, 0);
    EXPECT_EQ(feed.numFresh, 0);
    EXPECT_FLOAT_EQ(feed.dt, 0.25f);
    EXPECT_EQ(feed.sampleRate, 96000.0);
}

TEST_F(TickFixture, FramesComeInFifoOrderAcrossTheRingsWrap)
{
    std::vector<float> block(64, 0.5f);
    for (int round = 0; round < 2; ++round)
    {
        // The drain between the rounds empties the ring, so 1400 frames pass through it with at
        // most 700 waiting at a time.
        for (int i = 0; i < 700; ++i)
        {
            MeterFrame frame;
            frame.inPeak = static_cast<float>(round * 700 + i);
            taps->tapOutput(block.data(), nullptr, 64, frame);
        }
        buffers.drain(*taps);
        // Still 700 after the second round: drain() replaces the frames of the previous tick and
        // does not append to them.
        ASSERT_EQ(buffers.meterFrames.size(), 700u);
        EXPECT_FLOAT_EQ(buffers.meterFrames.front().inPeak, static_cast<float>(round * 700));
        EXPECT_FLOAT_EQ(buffers.meterFrames.back().inPeak, static_cast<float>(round * 700 + 699));
    }
}

TEST(BarSignature, FactoryStateShowsInitInSlotAWithNothingToUndo)
{
    auto processor = statetest::makeProcessor();
    // The fields are the preset name, the compare slot (0 for A, 1 for B), one digit each for undo
    // and redo being possible, and the text passed in. A turn changes 00 to 10, and undoing it
    // gives 01.
    EXPECT_EQ(qelmora::hw::barSignature(*processor, {}), "Init|0|00|");

    statetest::turn(*processor, "hfGain", 0.8f);
    EXPECT_TRUE(qelmora::hw::barSignature(*processor, {}).endsWith("|0|10|"));
    processor->undoHistory.undo();
    EXPECT_TRUE(qelmora::hw::barSignature(*processor, "x").endsWith("|0|01|x"));
    processor->selectCompareSlot(qelmora::hw::Processor::Slot::B);
    EXPECT_TRUE(qelmora::hw::barSignature(*processor, {}).contains("|1|"));
}
