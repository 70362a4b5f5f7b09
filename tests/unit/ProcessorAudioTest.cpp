// The processor's audio path: the dry ring and bypass, the one-channel path, preparation of the
// port, layouts and the meter frame of each block.

#include <gtest/gtest.h>

#include "tests/unit/ProcessorTestPort.h"

#include <chrono>
#include <functional>

namespace juce
{
// The framework's own step of its message loop; the tests turn it to let timers fire.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using qelmora::hw::MeterFrame;
using qelmora::hw::Processor;
using qmtest::PortLog;

// The delay expected from a port made with the default options, and so from the dry path that
// stands in for it.
constexpr int kLatency = 16;

// A signal with a distinct value in every sample of every channel.
float sampleAt(int64_t index, int channel)
{
    // Values run from 0.0001 to 0.9973 and are never 0, so a sample cannot pass for the silence at
    // the start. The period of 9973 is prime, so a read that is off by a ring length of 8192 meets
    // a different value. The right channel is the left negated, which shows up swapped channels.
    return static_cast<float>((index % 9973) + 1) * 1.0e-4f * (channel == 0 ? 1.0f : -1.0f);
}

struct Stream
{
    // There are two lists even for mono, where the second one stays empty.
    std::vector<std::vector<float>> in{2}, out{2};
};

// Runs blocks of the given lengths; bypassed(k) tells whether block k is bypassed.
Stream run(Processor& p, int channels, const std::vector<int>& lengths,
           const std::function<bool(size_t)>& bypassed)
{
    Stream s;
    // Counts on over all blocks, so the signal runs through block edges without a break and a lost
    // or doubled sample shifts all that follow.
    int64_t position = 0;
    juce::MidiBuffer midi;
    for (size_t k = 0; k < lengths.size(); ++k)
    {
        // Set before each block, so that a switch takes effect exactly at a block edge.
        qmtest::setBypass(p, bypassed(k));
        juce::AudioBuffer<float> buffer(channels, lengths[k]);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < lengths[k]; ++i)
            {
                buffer.setSample(ch, i, sampleAt(position + i, ch));
                // The input is saved before processBlock, which writes its output into the same
                // buffer.
                s.in[static_cast<size_t>(ch)].push_back(buffer.getSample(ch, i));
            }
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < lengths[k]; ++i)
                s.out[static_cast<size_t>(ch)].push_back(buffer.getSample(ch, i));
        position += lengths[k];
    }
    return s;
}

// The whole output is the input delayed by exactly the latency, zeros first.
void expectDelayed(const Stream& s, int channels, int delay)
{
    for (size_t ch = 0; ch < static_cast<size_t>(channels); ++ch)
    {
        const auto& in = s.in[ch];
        const auto& out = s.out[ch];
        // The loop below indexes both lists by the output's length, so a difference in length ends
        // the check here.
        ASSERT_EQ(in.size(), out.size());
        // Counts the wrong samples and remembers the first, which gives one message per channel
        // instead of one for every sample.
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // With a delay of 16, outputs 0 to 15 must be 0 and output 16 must be input 0.
            const float expected =
                i < static_cast<size_t>(delay) ? 0.0f : in[i - static_cast<size_t>(delay)];
            // The comparison is exact because a delayed sample is a copy. The counter moves only
            // on a mismatch, so firstWrong is set once.
            if (out[i] != expected && wrong++ == 0)
                firstWrong = i;
        }
        EXPECT_EQ(wrong, 0u) << "channel " << ch << ", first wrong sample " << firstWrong;
    }
}

// Takes all waiting meter frames out of the queue, oldest first. The list starts at the queue's
// full capacity so that one read is enough, and then shrinks to the number read. A later call gets
// only frames made since.
std::vector<MeterFrame> drainFrames(Processor& p)
{
    std::vector<MeterFrame> frames(static_cast<size_t>(qelmora::hw::Taps::frameCapacity));
    frames.resize(
        static_cast<size_t>(p.taps.readFrames(frames.data(), static_cast<int>(frames.size()))));
    return frames;
}

TEST(ProcessorBypass, StereoIsTheInputDelayedByTheLatencyWithZerosFirst)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 512);
    // The block of 7 is shorter than the latency of 16, so its output has to come from samples
    // kept from the block before.
    const auto s = run(*p, 2, {512, 100, 7, 512}, [](size_t) { return true; });
    expectDelayed(s, 2, kLatency);
    EXPECT_TRUE(log->chunks.empty()) << "the port ran while bypassed";
}

TEST(ProcessorBypass, HostBypassTakesTheSameDryPath)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 256);
    Stream s;
    juce::MidiBuffer midi;
    for (int k = 0; k < 3; ++k)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                buffer.setSample(ch, i, sampleAt(k * 256 + i, ch));
                s.in[static_cast<size_t>(ch)].push_back(buffer.getSample(ch, i));
            }
        // The host's own bypass call, used without touching the bypass parameter that run sets.
        p->processBlockBypassed(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                s.out[static_cast<size_t>(ch)].push_back(buffer.getSample(ch, i));
    }
    expectDelayed(s, 2, kLatency);
    EXPECT_TRUE(log->chunks.empty());
    const auto frames = drainFrames(*p);
    // A bypassed block leaves a meter frame too, one for each block.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames.back().bypassed);
}

// Processing (a port that delays by its latency) then bypass, over blocks of many lengths, some
// longer than the dry ring: every sample arrives once, in order, exactly one latency late.
struct SwitchCase
{
    const char* name;
    int channels;
    std::vector<int> lengths;
    // Index of the first bypassed block; the blocks before it go through the port.
    size_t firstBypassed;
};

class ProcessorBypassSwitch : public testing::TestWithParam<SwitchCase>
{
};

TEST_P(ProcessorBypassSwitch, NeitherDropsNorRepeatsASample)
{
    const auto& c = GetParam();
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    qmtest::setLayout(*p, c.channels);
    p->prepareToPlay(44100.0, 512);
    // Both paths delay by the same 16 samples, so the seam must not show. With lengths 5, 16 and 3
    // processed first, the bypassed block that follows starts at sample 24 and has to give input
    // 8.
    const auto s = run(*p, c.channels, c.lengths, [&](size_t k) { return k >= c.firstBypassed; });
    expectDelayed(s, c.channels, kLatency);
}

// At this latency the ring holds 8192 samples, so blocks of 9000, 17000 and 20000 go round it more
// than once. After 8200 processed samples, the first bypassed block of 8 needs inputs 8184 to
// 8191, which the ring must have taken in while the port was running.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorBypassSwitch,
    testing::Values(SwitchCase{"StereoAtABlockEdge", 2, {512, 512, 512, 512}, 2},
                    SwitchCase{"StereoShortBlocks", 2, {5, 16, 3, 1, 17, 40, 9}, 3},
                    SwitchCase{"StereoBlocksLongerThanTheRing", 2, {20000, 9000, 20000, 300}, 1},
                    SwitchCase{"StereoLongProcessedThenShortBypassed", 2, {8200, 8, 8, 8}, 1},
                    SwitchCase{"Mono", 1, {1000, 256, 7, 1000}, 2},
                    SwitchCase{"MonoLongerThanTheRing", 1, {17000, 17000}, 1}),
    [](const testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

TEST(ProcessorBypass, FollowsALatencyTheWatchReports)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 64);
    // Changed after the preparation, so the processor can learn of it only while it runs.
    log->latency = 40;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    p->processBlock(buffer, midi); // publishes the port's new latency

    // The new latency reaches the host's side through the message loop, which the test has to turn
    // itself. The deadline ends the wait if the report never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (p->getLatencySamples() != 40 && std::chrono::steady_clock::now() < deadline)
        juce::dispatchNextMessageOnSystemQueue(true);
    ASSERT_EQ(p->getLatencySamples(), 40);

    // The dry ring already holds 64 zeros; a bypassed impulse comes out 40 samples late.
    qmtest::setBypass(*p, true);
    buffer.clear();
    // An impulse at sample 0 comes out at 40, inside the same block of 64, so one block shows the
    // whole delay.
    buffer.setSample(0, 0, 1.0f);
    p->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(0, 40), 1.0f);
    EXPECT_EQ(buffer.findMinMax(0, 0, 64).getEnd(), 1.0f);
    EXPECT_EQ(buffer.getSample(0, 39), 0.0f);
}

//==================================================================================================
// One channel

struct ChunkCase
{
    // The block length announced to prepareToPlay, which sets the scratch length; the block sent
    // afterwards may be longer.
    int preparedBlock;
    int blockLength;
    // The length of each call the port gets, in order.
    std::vector<int> chunks;
};

class ProcessorMonoChunks : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(ProcessorMonoChunks, ReachThePortInPiecesOfTheScratchLength)
{
    const auto& c = GetParam();
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    qmtest::setLayout(*p, 1);
    p->prepareToPlay(48000.0, c.preparedBlock);
    juce::AudioBuffer<float> buffer(1, c.blockLength);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);
    // Compares the order as well as the lengths: the full pieces come first and the rest last.
    EXPECT_EQ(log->chunks, c.chunks);
}

// 1000 samples are three pieces of 256 and one of 232. A prepared length of 0 still gives a
// scratch of one sample, so a block of 3 arrives as three calls.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorMonoChunks,
                         testing::Values(ChunkCase{256, 1000, {256, 256, 256, 232}},
                                         ChunkCase{256, 256, {256}}, ChunkCase{256, 10, {10}},
                                         ChunkCase{0, 3, {1, 1, 1}}));

struct SecondChannelCase
{
    const char* name;
    bool monoSecondSilent;
    bool monoDirect;
};

// Covers what a port that works on two channels gets as its right one in a mono layout: zeros, a
// copy of the left, or a null pointer when it takes mono directly.
class ProcessorMonoSecondChannel : public testing::TestWithParam<SecondChannelCase>
{
};

TEST_P(ProcessorMonoSecondChannel, IsSilentCopiedOrAbsent)
{
    const auto& c = GetParam();
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log, {kLatency, c.monoSecondSilent, c.monoDirect});
    qmtest::setLayout(*p, 1);
    p->prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;
    // Dirty scratch from a first block must not leak into the second.
    for (int k = 0; k < 2; ++k)
    {
        // Longer than the prepared 64, so each block reaches the port in more than one piece and
        // the later pieces are checked too.
        juce::AudioBuffer<float> buffer(1, 100);
        for (int i = 0; i < 100; ++i)
            buffer.setSample(0, i, sampleAt(k * 100 + i, 0));
        // Kept before the call, since the block is processed in place.
        std::vector<float> input(buffer.getReadPointer(0), buffer.getReadPointer(0) + 100);
        // The log goes on growing over both blocks; the calls of this one start here.
        const auto before = log->chunks.size();
        p->processBlock(buffer, midi);

        size_t offset = 0;
        for (auto call = before; call < log->chunks.size(); ++call)
        {
            const auto n = static_cast<size_t>(log->chunks[call]);
            EXPECT_EQ(log->rightWasNull[call], c.monoDirect);
            if (!c.monoDirect)
            {
                // The part of the input this call covers. The offset grows by the length of each
                // call, so the copy has to come from the right place and not just from the block's
                // start.
                const std::vector<float> copied(input.begin() + static_cast<long>(offset),
                                                input.begin() + static_cast<long>(offset + n));
                const std::vector<float> silent(n, 0.0f);
                EXPECT_EQ(log->rights[call], c.monoSecondSilent ? silent : copied);
            }
            offset += n;
        }
        // Together the pieces cover the block, with nothing left out or sent twice.
        EXPECT_EQ(offset, 100u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessorMonoSecondChannel,
                         testing::Values(SecondChannelCase{"Silent", true, false},
                                         SecondChannelCase{"Copied", false, false},
                                         SecondChannelCase{"Direct", true, true}),
                         [](const testing::TestParamInfo<SecondChannelCase>& i)
                         { return std::string(i.param.name); });

//==================================================================================================
// Preparation

TEST(ProcessorPrepare, FirstPreparesWithValuesThenStopsOrReconfigures)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    // Changed before the first preparation, so the port must be given the current value and not
    // the default.
    p->unitParameters()[0]->setValueNotifyingHost(0.75f);

    p->prepareToPlay(48000.0, 512);
    // The port gets its values once before prepare, so that it can be built with them.
    EXPECT_EQ(log->appliesBeforePrepare, 1);
    ASSERT_EQ(log->lastValues.size(), 17u);
    EXPECT_FLOAT_EQ(log->lastValues[0], 0.75f);
    EXPECT_EQ(log->lastValues[1], p->unitParameters()[1]->getValue());
    EXPECT_EQ(log->prepares, 1);

    p->prepareToPlay(48000.0, 1024); // a new block size alone is not the port's business
    EXPECT_EQ(log->prepares, 1);
    // With the rate unchanged, a second preparation only stops the port.
    EXPECT_EQ(log->stops, 1);
    EXPECT_EQ(log->reconfigures, 0);

    p->prepareToPlay(96000.0, 1024);
    EXPECT_EQ(log->prepares, 1);
    EXPECT_EQ(log->stops, 1);
    // A new rate is handed over by reconfigure, with neither a second prepare nor another stop.
    EXPECT_EQ(log->reconfigures, 1);
    EXPECT_EQ(log->preparedRate, 96000.0);

    p->reset();
    EXPECT_EQ(log->stops, 2);
}

// A block reads the parameters only when one of them changed since the last. Whatever way a
// value is set, of whatever kind, the next block must pass it on.
TEST(ProcessorValues, EveryChangeReachesThePortInTheNextBlock)
{
    auto log = std::make_shared<PortLog>();
    auto unit = ombrix::makeUnit();
    // A choice parameter is added to the unit's own, so that a stepped value is among those
    // tested.
    qelmora::hw::ParamSpec mode;
    mode.id = "mode";
    mode.name = "Mode";
    mode.kind = qelmora::hw::ParamSpec::choice;
    mode.choices = {"A", "B", "C"};
    unit.params.push_back(mode);
    // Counted after the extra parameter is added and before the unit is moved into the processor.
    const auto numValues = static_cast<int>(unit.params.size());
    unit.makePort = [log, numValues]
    { return std::make_unique<qmtest::DelayPort>(log, numValues); };
    Processor p(std::move(unit));
    p.prepareToPlay(48000.0, 64);

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    const auto block = [&]
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    };
    const auto& params = p.unitParameters();
    // The values passed to the port are in the order of unitParameters, so an index found here
    // serves for both lists.
    const auto slotOf = [&](const char* id)
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->getParameterID() == id)
                return i;
        // Reports an unknown id and goes on with slot 0, which keeps the indexing in range.
        ADD_FAILURE() << id;
        return size_t{0};
    };

    using Set = void (*)(juce::RangedAudioParameter&, float);
    // Three ways in which a value can change. The lambdas capture nothing and so convert to the
    // plain function pointer Set.
    const struct
    {
        const char* route;
        Set set;
    } routes[] = {
        // A wrapper applying the host's automation sets the value and notifies nobody.
        {"plain", [](juce::RangedAudioParameter& q, float v) { q.setValue(v); }},
        {"notifying", [](juce::RangedAudioParameter& q, float v) { q.setValueNotifyingHost(v); }},
        {"gesture",
         [](juce::RangedAudioParameter& q, float v)
         {
             q.beginChangeGesture();
             q.setValueNotifyingHost(v);
             q.endChangeGesture();
         }},
    };
    const struct
    {
        const char* id;
        float to;
    } targets[] = {{"hfGain", 0.8125f}, {"hfBell", 1.0f}, {"mode", 1.0f}};

    // Lets the first block pass on the starting values, so that later blocks have only the changes
    // made below to report.
    block();
    for (const auto& route : routes)
        for (const auto& target : targets)
        {
            SCOPED_TRACE(juce::String(route.route) + " " + target.id);
            auto& param = *params[slotOf(target.id)];
            // Going back to 0 each time makes the next route's step to the target a real change.
            // Otherwise the second route would set a value that is already there, and a missed
            // update would go unseen.
            for (const float v : {target.to, 0.0f})
            {
                route.set(param, v);
                block();
                ASSERT_EQ(log->lastValues.size(), params.size());
                // Compared with what the parameter holds rather than with v, so any rounding by
                // the parameter does not matter.
                EXPECT_EQ(log->lastValues[slotOf(target.id)], param.getValue());
                block(); // and unchanged in a block with no change
                EXPECT_EQ(log->lastValues[slotOf(target.id)], param.getValue());
            }
        }
    // All slots are compared at the end, so a change written to the wrong slot shows up as well.
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ(log->lastValues[i], params[i]->getValue()) << i;
}

TEST(ProcessorPrepare, ResetBeforePreparationLeavesThePortAlone)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    // Nothing has been prepared yet, so there is nothing to stop and the port must not be called.
    p->reset();
    EXPECT_EQ(log->stops, 0);
}

TEST(ProcessorPrepare, RePreparationClearsTheDryRing)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 64);
    // Leaves 0.5 in the dry ring, ready to come out if it is not cleared.
    p->processBlock(buffer, midi);

    p->prepareToPlay(48000.0, 64);
    qmtest::setBypass(*p, true);
    buffer.clear();
    p->processBlock(buffer, midi);
    // With a kept ring, the first 16 samples would be the 0.5 from before the second preparation.
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
}

// The ring is never smaller than 8192 and is always longer than the latency: 8191 still fits in
// 8192, while a latency of 8192 itself needs 16384.
TEST(ProcessorPrepare, RingIsThePowerOfTwoAboveTheLatency)
{
    struct Case
    {
        int latency;
        int ring;
    };
    for (const auto c : {Case{16, 8192}, Case{0, 8192}, Case{4095, 8192}, Case{4096, 8192},
                         Case{8191, 8192}, Case{8192, 16384}, Case{20000, 32768}})
    {
        auto log = std::make_shared<PortLog>();
        auto p = qmtest::makeProcessor(log, {c.latency});
        // The ring is allocated by the preparation, not by the constructor.
        EXPECT_EQ(p->dryRingSize(), 0);
        p->prepareToPlay(48000.0, 512);
        EXPECT_EQ(p->dryRingSize(), c.ring) << "latency " << c.latency;
        EXPECT_EQ(p->getLatencySamples(), c.latency);
    }
}

TEST(ProcessorPrepare, BypassDelaysByALongLatencyToo)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log, {8192});
    p->prepareToPlay(48000.0, 4096);
    // The first two blocks are silent, the third repeats the first, and the last 100 samples are
    // inputs 4096 to 4195. The ring has to hold two whole blocks for this.
    const auto s = run(*p, 2, {4096, 4096, 4096, 100}, [](size_t) { return true; });
    expectDelayed(s, 2, 8192);
}

TEST(ProcessorPrepare, EmptiesTheTaps)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 64);
    // The sample streams fill only while this is on; meter frames come without it.
    p->taps.streamsOn = true;
    run(*p, 2, {64, 64}, [](size_t) { return false; });
    EXPECT_EQ(p->taps.numFramesReady(), 2);

    p->prepareToPlay(44100.0, 64);
    // Frames and samples measured at the old rate must not be mixed with those of the new one.
    EXPECT_EQ(p->taps.numFramesReady(), 0);
    EXPECT_EQ(p->taps.inMid.numReady(), 0);
    EXPECT_EQ(p->taps.outMid.numReady(), 0);
    EXPECT_EQ(p->taps.outSide.numReady(), 0);

    run(*p, 2, {64}, [](size_t) { return false; });
    EXPECT_EQ(p->taps.numFramesReady(), 1);
    // Exactly the 64 samples of the new block, with nothing left of the 128 from before.
    EXPECT_EQ(p->taps.outMid.numReady(), 64);
}

TEST(ProcessorPrepare, UnpreparedBlockIsSilentAndLeavesThePortAlone)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    qmtest::setLayout(*p, 1);
    juce::AudioBuffer<float> buffer(1, 100);
    // Filled with sound first, so that a block passed through untouched would be noticed.
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, 100);
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 100), 0.0f);
    EXPECT_TRUE(log->chunks.empty());
}

//==================================================================================================
// Layouts

struct LayoutCase
{
    const char* name;
    // Factories, not sets: sets held by the static case table would outlive the framework's leak
    // checker and be reported as leaks.
    juce::AudioChannelSet (*in)();
    juce::AudioChannelSet (*out)();
    // True only where input and output are both mono or both stereo.
    bool accepted;
};

class ProcessorLayouts : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ProcessorLayouts, AcceptOnlyMatchingMonoOrStereo)
{
    const auto& c = GetParam();
    auto p = qmtest::makeProcessor(std::make_shared<PortLog>());
    Processor::BusesLayout layout;
    layout.inputBuses.add(c.in());
    layout.outputBuses.add(c.out());
    // Goes through the framework's check, which compares the number of buses before it asks the
    // processor.
    EXPECT_EQ(p->checkBusesLayoutSupported(layout), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorLayouts,
    testing::Values(LayoutCase{"MonoMono", &juce::AudioChannelSet::mono,
                               &juce::AudioChannelSet::mono, true},
                    LayoutCase{"StereoStereo", &juce::AudioChannelSet::stereo,
                               &juce::AudioChannelSet::stereo, true},
                    LayoutCase{"StereoInMonoOut", &juce::AudioChannelSet::stereo,
                               &juce::AudioChannelSet::mono, false},
                    LayoutCase{"MonoInStereoOut", &juce::AudioChannelSet::mono,
                               &juce::AudioChannelSet::stereo, false},
                    LayoutCase{"FivePointOne", &juce::AudioChannelSet::create5point1,
                               &juce::AudioChannelSet::create5point1, false},
                    LayoutCase{"NoOutput", &juce::AudioChannelSet::stereo,
                               &juce::AudioChannelSet::disabled, false}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(ProcessorLayouts, MissingBusesAreRefused)
{
    // Asks the processor directly, because checkBusesLayoutSupported turns down a wrong number of
    // buses before the processor's own test is reached.
    auto p = qmtest::makeProcessor(std::make_shared<PortLog>());
    Processor::BusesLayout noInput;
    noInput.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_FALSE(p->isBusesLayoutSupported(noInput));
    EXPECT_FALSE(p->isBusesLayoutSupported(Processor::BusesLayout{}));
}

//==================================================================================================
// Meter frames

TEST(ProcessorMeters, InputIsMeasuredBeforeProcessingAndThePortReportsReduction)
{
    auto log = std::make_shared<PortLog>();
    log->gainReduction = -3.0f;
    log->threshold = -12.0f;
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;

    // Left 0.5, right -1: peak 1, mean square (0.25 + 1) / 2. The port delays, so the first
    // output is silent.
    juce::AudioBuffer<float> buffer(2, 16);
    // Fills the buffer again each time, because the block before has replaced its contents with
    // output. Its 16 samples equal the latency, so each processed output is the whole input of the
    // block before.
    const auto block = [&]
    {
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, 16);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(1), -1.0f, 16);
        p->processBlock(buffer, midi);
    };
    block();
    block(); // now the output is the first block's input
    qmtest::setBypass(*p, true);
    block();

    const auto frames = drainFrames(*p);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].inPeak, 1.0f);
    EXPECT_FLOAT_EQ(frames[0].inMeanSquare, 0.625f);
    // The input is already at its peak while the output is still silent, so the two are measured
    // at different points.
    EXPECT_EQ(frames[0].outPeak, 0.0f);
    EXPECT_EQ(frames[0].numSamples, 16);
    EXPECT_EQ(frames[0].gainReductionDb, -3.0f);
    EXPECT_EQ(frames[0].thresholdDb, -12.0f);
    EXPECT_FALSE(frames[0].bypassed);

    EXPECT_EQ(frames[1].inPeak, 1.0f);
    EXPECT_EQ(frames[1].outPeak, 1.0f); // the delayed right channel
    EXPECT_FLOAT_EQ(frames[1].outMeanSquare, 0.625f);

    EXPECT_TRUE(frames[2].bypassed);
    // The port still has -3 and -12 to report, but a bypassed block must show no reduction.
    EXPECT_EQ(frames[2].gainReductionDb, 0.0f);
    EXPECT_EQ(frames[2].thresholdDb, 0.0f);
    EXPECT_EQ(p->taps.lastGr.load(), 0.0f);
}

TEST(ProcessorMeters, ExtraChannelsAreClearedAndNotMeasured)
{
    // A mono layout in a host buffer of two channels: the second is neither measured nor left
    // holding what the host put there.
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    qmtest::setLayout(*p, 1);
    p->prepareToPlay(48000.0, 32);
    juce::AudioBuffer<float> buffer(2, 32);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.25f, 32);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.9f, 32);
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(1, 0, 32), 0.0f);
    const auto frames = drainFrames(*p);
    ASSERT_EQ(frames.size(), 1u);
    // Had the second channel been counted, the peak would be 0.9 and the mean square about 0.436.
    EXPECT_EQ(frames[0].inPeak, 0.25f);
    EXPECT_FLOAT_EQ(frames[0].inMeanSquare, 0.0625f);
}

TEST(ProcessorMeters, EmptyBlocksRunMidiLearnOnly)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    p->prepareToPlay(48000.0, 64);

    // Learning on a block without samples, then moving the learned controller on a block
    // without channels: both reach MIDI learn.
    p->midiLearn.armFor("hmfGain");
    juce::MidiBuffer learn;
    // Channel 4, controller 33, value 10: the armed parameter should be tied to the first two
    // numbers.
    learn.addEvent(juce::MidiMessage::controllerEvent(4, 33, 10), 0);
    juce::AudioBuffer<float> noSamples(2, 0);
    p->processBlock(noSamples, learn);
    // Called by hand in place of the timer, which finishes the learning begun in the block.
    p->midiLearn.timerCallback();
    int cc = -1, channel = -1;
    ASSERT_TRUE(p->midiLearn.getMappingFor("hmfGain", cc, channel));
    EXPECT_EQ(cc, 33);
    EXPECT_EQ(channel, 4);

    juce::MidiBuffer move;
    move.addEvent(juce::MidiMessage::controllerEvent(4, 33, 127), 0);
    juce::AudioBuffer<float> noChannels(0, 64);
    const auto before = p->parameter("hmfGain")->getValue();
    p->processBlock(noChannels, move);
    // Many ticks, so that a value which moves towards its target in steps has time to get going;
    // the test asks only that it has risen.
    for (int tick = 0; tick < 200; ++tick)
        p->midiLearn.timerCallback();
    EXPECT_GT(p->parameter("hmfGain")->getValue(), before);

    EXPECT_EQ(p->taps.numFramesReady(), 0);
    EXPECT_TRUE(log->chunks.empty());
    // Later blocks pass values on only when they hold samples and channels, even though hmfGain
    // has moved.
    EXPECT_EQ(log->applies, 1); // only the one before preparation
}

TEST(ProcessorBlock, ThePortRunsWithDenormalsFlushedAndTheCallerKeepsItsMode)
{
    auto log = std::make_shared<PortLog>();
    auto p = qmtest::makeProcessor(log);
    juce::MidiBuffer midi;
    // Stereo and mono reach the port in different ways, so the mode is checked on both.
    for (const int channels : {2, 1})
    {
        qmtest::setLayout(*p, channels);
        p->prepareToPlay(48000.0, 64);
        // Longer than the prepared 64, so the mono block takes several port calls, and each one is
        // logged.
        juce::AudioBuffer<float> buffer(channels, 200);
        buffer.clear();
        // The mode belongs to the calling thread, and the block has to put it back as it was.
        const bool before = juce::FloatVectorOperations::areDenormalsDisabled();
        p->processBlock(buffer, midi);
        EXPECT_EQ(juce::FloatVectorOperations::areDenormalsDisabled(), before);
    }
    // Without a recorded call the loop below would pass and prove nothing.
    ASSERT_FALSE(log->denormalsFlushed.empty());
    for (size_t call = 0; call < log->denormalsFlushed.size(); ++call)
        EXPECT_TRUE(log->denormalsFlushed[call]) << "process call " << call;
}

TEST(ProcessorPrograms, TheFactoryProgramAlwaysHasAName)
{
    // A validating host refuses a program without a name, whatever the unit's presets say.
    for (const int presets : {0, 1, 3})
    {
        auto unit = ombrix::makeUnit();
        // Covers no presets, one and several, all with empty names, so no usable name can come
        // from the unit.
        unit.presets.resize(static_cast<size_t>(presets));
        for (auto& preset : unit.presets)
            preset.name = {};
        Processor p(std::move(unit));
        // There is a program even when the unit has no presets.
        ASSERT_GE(p.getNumPrograms(), 1);
        for (int i = 0; i < p.getNumPrograms(); ++i)
            EXPECT_TRUE(p.getProgramName(i).isNotEmpty()) << presets << " presets, program " << i;
        EXPECT_TRUE(p.getProgramName(p.getCurrentProgram()).isNotEmpty());
    }
}

TEST(ProcessorMeters, StreamsCarryTheInputAndTheOutput)
{
    auto log = std::make_shared<PortLog>();
    // With a latency of 0 the output can be compared with the input sample by sample.
    auto p = qmtest::makeProcessor(log, {0});
    p->prepareToPlay(48000.0, 64);
    p->taps.streamsOn = true;
    run(*p, 2, {40}, [](size_t) { return false; });
    // A second block with the streams off: each stream must still hold 40 samples and not 80,
    // while the frame count goes up to 2.
    p->taps.streamsOn = false;
    run(*p, 2, {40}, [](size_t) { return false; });

    // Longer than what should be waiting, so that a surplus would show in the returned count.
    std::vector<float> inMid(100), outMid(100), outSide(100);
    ASSERT_EQ(p->taps.inMid.read(inMid.data(), 100), 40);
    ASSERT_EQ(p->taps.outMid.read(outMid.data(), 100), 40);
    ASSERT_EQ(p->taps.outSide.read(outSide.data(), 100), 40);
    for (int i = 0; i < 40; ++i)
    {
        // Left x and right -x: mid 0, side x; the port passes the block unchanged.
        EXPECT_EQ(inMid[static_cast<size_t>(i)], 0.0f);
        EXPECT_EQ(outMid[static_cast<size_t>(i)], 0.0f);
        EXPECT_EQ(outSide[static_cast<size_t>(i)], sampleAt(i, 0));
    }
    EXPECT_EQ(p->taps.numFramesReady(), 2);
}

} // namespace
