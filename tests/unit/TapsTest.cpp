// The metering taps: what fits is kept in order, what does not is dropped, the mid and side
// signals, and emptying the FIFOs by the reader.

#include <gtest/gtest.h>

#include "client/hw/processor/HwTaps.h"

#include <memory>
#include <vector>

namespace
{
using qelmora::hw::MeterFrame;
using qelmora::hw::Taps;

// Asks for twice the capacity, so one call takes all that is held and a FIFO holding too much
// would show in the size. The vector is then cut to the count that was read.
std::vector<MeterFrame> drain(Taps& taps)
{
    std::vector<MeterFrame> frames(static_cast<size_t>(Taps::frameCapacity) * 2);
    frames.resize(
        static_cast<size_t>(taps.readFrames(frames.data(), static_cast<int>(frames.size()))));
    return frames;
}

// The same for the samples of one stream.
std::vector<float> drain(Taps::Stream& stream)
{
    std::vector<float> samples(static_cast<size_t>(Taps::streamCapacity) * 2);
    samples.resize(
        static_cast<size_t>(stream.read(samples.data(), static_cast<int>(samples.size()))));
    return samples;
}

TEST(Taps, FrameFifoHolds1023AndDropsTheRest)
{
    auto taps = std::make_unique<Taps>();
    const float left[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int block = 0; block < 1500; ++block)
    {
        MeterFrame frame;
        // The value numbers the frame. Block 0 gives -0.0f, which compares equal to 0.0f.
        frame.gainReductionDb = -static_cast<float>(block);
        taps->tapOutput(left, nullptr, 4, frame);
    }
    // The last gain reduction follows every block, even those whose frame was dropped: the FIFO
    // ends at block 1022, but this has reached 1499.
    EXPECT_EQ(taps->lastGr.load(), -1499.0f);
    const auto frames = drain(*taps);
    ASSERT_EQ(frames.size(), 1023u);
    // The oldest are kept; later frames were dropped while the FIFO was full.
    EXPECT_EQ(frames.front().gainReductionDb, 0.0f);
    // 1023 frames numbered from 0 end at 1022, so the 477 later ones are the ones lost.
    EXPECT_EQ(frames.back().gainReductionDb, -1022.0f);

    // Room again: the next frame is taken.
    MeterFrame next;
    next.gainReductionDb = -1.5f;
    taps->tapOutput(left, nullptr, 4, next);
    const auto after = drain(*taps);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].gainReductionDb, -1.5f);
}

TEST(Taps, AStreamKeepsTheFirst32767SamplesOfALongBlock)
{
    auto taps = std::make_unique<Taps>();
    std::vector<float> block(40000);
    // Each sample holds its own index. Floats represent whole numbers of this size exactly, so the
    // comparisons below can be exact.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i);
    // With no right channel the mid signal is the left one unchanged. The stream is written
    // directly, so streamsOn, which is off here, plays no part.
    taps->inMid.pushMid(block.data(), nullptr, static_cast<int>(block.size()));
    const auto kept = drain(taps->inMid);
    ASSERT_EQ(kept.size(), 32767u);
    EXPECT_EQ(kept, std::vector<float>(block.begin(), block.begin() + 32767));

    // After a partial read the stream wraps around its end and stays in order.
    taps->inMid.pushMid(block.data(), nullptr, 30000);
    // Taking 1000 of the 30000 leaves 29000, starting with sample 1000.
    std::vector<float> some(1000);
    ASSERT_EQ(taps->inMid.read(some.data(), 1000), 1000);
    // Continues the numbering at 30000, so a gap or a repeat at the join would show.
    taps->inMid.pushMid(block.data() + 30000, nullptr, 5000);
    const auto rest = drain(taps->inMid);
    // 29000 held, so only 3767 of the 5000 fit.
    ASSERT_EQ(rest.size(), 32767u);
    // The last value is 32766 + 1000 = 33766, which is the 3767th sample of the second push.
    for (size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], static_cast<float>(i + 1000)) << i;
}

// An input pair of constant channels and what the taps must make of it. With stereo false the
// right channel is passed as null, so its value must have no effect.
struct OutputCase
{
    const char* name;
    float left, right;
    bool stereo;
    float mid, side, peak, meanSquare;
};

class TapsOutput : public testing::TestWithParam<OutputCase>
{
};

TEST_P(TapsOutput, MetersAndStreamsOfTheOutput)
{
    const auto& c = GetParam();
    auto taps = std::make_unique<Taps>();
    // Must come before tapOutput: with the streams off only the frame would be written.
    taps->streamsOn = true;
    const std::vector<float> left(100, c.left), right(100, c.right);
    MeterFrame frame;
    // The frame is filled in place as well as queued, so the caller can read the meters from it
    // afterwards.
    taps->tapOutput(left.data(), c.stereo ? right.data() : nullptr, 100, frame);

    EXPECT_EQ(frame.outPeak, c.peak);
    // The mean square is taken over the samples of both channels: for Uneven (0.25 + 0.0625) / 2 =
    // 0.15625.
    EXPECT_FLOAT_EQ(frame.outMeanSquare, c.meanSquare);
    EXPECT_EQ(frame.numSamples, 100);
    EXPECT_EQ(drain(taps->outMid), std::vector<float>(100, c.mid));
    EXPECT_EQ(drain(taps->outSide), std::vector<float>(100, c.side));
    EXPECT_EQ(taps->inMid.numReady(), 0) << "the input stream is the processor's to fill";
    ASSERT_EQ(drain(*taps).size(), 1u);
}

// The generator turns each name into part of the test's name, where GoogleTest allows no spaces or
// punctuation, hence the joined words.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapsOutput,
    testing::Values(OutputCase{"OppositeChannels", 1.0f, -1.0f, true, 0.0f, 1.0f, 1.0f, 1.0f},
                    OutputCase{"EqualChannels", 0.5f, 0.5f, true, 0.5f, 0.0f, 0.5f, 0.25f},
                    OutputCase{"Uneven", 0.5f, -0.25f, true, 0.125f, 0.375f, 0.5f, 0.15625f},
                    OutputCase{"Mono", -0.75f, 0.9f, false, -0.75f, 0.0f, 0.75f, 0.5625f}),
    [](const testing::TestParamInfo<OutputCase>& i) { return std::string(i.param.name); });

// The meter pass works in lanes with a tail; the loudest sample may sit anywhere.
TEST(TapsMeasure, PeakAndMeanSquareAtEveryPositionAndLength)
{
    // The lengths sit just below, at and just above 8 and 16, and include some too short to fill a
    // lane. Above 20 the loud position moves in steps of 13 to keep the run short.
    for (const int n : {1, 3, 7, 8, 9, 15, 16, 17, 100, 1023})
        for (int loud = 0; loud < n; loud += (n > 20 ? 13 : 1))
        {
            std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // The background stays between -0.08 and 0.11 over both channels, so the loud
                // sample is always the peak.
                left[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i % 17) - 0.05f;
                right[static_cast<size_t>(i)] = -0.02f * static_cast<float>(i % 5);
            }
            // Negative, so the peak is found only if the absolute value is taken. It has to be set
            // before the sum below is formed.
            right[static_cast<size_t>(loud)] = -0.9f;
            for (int i = 0; i < n; ++i)
                for (const auto* ch : {&left, &right})
                    sum += static_cast<double>((*ch)[static_cast<size_t>(i)]) *
                           static_cast<double>((*ch)[static_cast<size_t>(i)]);

            const auto stereo = qelmora::hw::measure(left.data(), right.data(), n);
            EXPECT_EQ(stereo.peak, 0.9f) << n << " " << loud;
            EXPECT_FLOAT_EQ(stereo.meanSquare, static_cast<float>(sum / (2 * n)))
                << n << " " << loud;

            // The channel with the loud sample goes in alone, as the left one, and must give the
            // same peak.
            const auto mono = qelmora::hw::measure(right.data(), nullptr, n);
            EXPECT_EQ(mono.peak, 0.9f) << n << " " << loud;
        }

    // No samples and no channels give zeros, not a division by a count of 0.
    const auto none = qelmora::hw::measure(nullptr, nullptr, 0);
    EXPECT_EQ(none.peak, 0.0f);
    EXPECT_EQ(none.meanSquare, 0.0f);
}

TEST(Taps, StreamsOffWriteNoSamplesButStillAFrame)
{
    auto taps = std::make_unique<Taps>();
    const std::vector<float> left(64, 0.5f), right(64, -0.5f);
    MeterFrame frame;
    // Set by the caller, and expected to come out of the FIFO as it went in.
    frame.bypassed = true;
    taps->tapOutput(left.data(), right.data(), 64, frame);
    EXPECT_EQ(taps->outMid.numReady(), 0);
    EXPECT_EQ(taps->outSide.numReady(), 0);
    const auto frames = drain(*taps);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].bypassed);
    EXPECT_EQ(frames[0].outPeak, 0.5f);
    // The frame's gain reduction was left at its default, and that is what the tap passes on.
    EXPECT_EQ(taps->lastGr.load(), 0.0f);
}

TEST(Taps, AResetSkipsWhatWasHeldAndKeepsWhatCameAfter)
{
    auto taps = std::make_unique<Taps>();
    taps->streamsOn = true;
    const float one[3] = {1.0f, 2.0f, 3.0f};
    MeterFrame frame;
    frame.numSamples = 3;
    taps->tapOutput(one, nullptr, 3, frame);
    std::vector<float> first(1);
    ASSERT_EQ(taps->outMid.read(first.data(), 1), 1); // the reader is part-way through

    // At this point one frame and two mid samples are still unread, and all three side samples.
    taps->requestReset();
    const float two[2] = {7.0f, 8.0f};
    taps->tapOutput(two, nullptr, 2, frame);

    // The older frame has left the count before the reader has fetched anything.
    EXPECT_EQ(taps->numFramesReady(), 1);
    const auto frames = drain(*taps);
    ASSERT_EQ(frames.size(), 1u);
    // Each tapOutput call writes its block length into the frame, so 2 marks the one written after
    // the reset.
    EXPECT_EQ(frames[0].numSamples, 2);
    EXPECT_EQ(drain(taps->outMid), (std::vector<float>{7.0f, 8.0f}));
    // Silent in both blocks as the input is mono, so here it is the length, 2 and not 5, that
    // shows the reset worked.
    EXPECT_EQ(drain(taps->outSide), (std::vector<float>{0.0f, 0.0f}));

    // A second reset with nothing new written, and one before any read at all.
    taps->requestReset();
    EXPECT_EQ(taps->numFramesReady(), 0);
    taps->tapOutput(one, nullptr, 3, frame);
    taps->requestReset();
    taps->requestReset();
    // Two resets in a row after a write act as one: the frame and its samples are gone.
    EXPECT_EQ(drain(*taps).size(), 0u);
    EXPECT_EQ(drain(taps->outMid).size(), 0u);
}

} // namespace
