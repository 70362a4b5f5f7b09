// The processor's audio callback must not allocate, whatever the host hands it. Only the time
// inside processBlock is counted: the host's own work between blocks (building buffers, moving
// the bypass parameter, the learn timer) may allocate as it likes.

#include "tests/alloc/AllocationCounter.h"

#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using qelmora::hw::Processor;

constexpr int kPrepared = 256;
// Blocks up to four times the prepared size, odd lengths and a single sample among them.
constexpr std::array<int, 9> kLengths{kPrepared,         1,  100, kPrepared + 1, 4 * kPrepared, 17,
                                      3 * kPrepared + 5, 64, 2};

juce::MidiBuffer hostMidi(int block)
{
    juce::MidiBuffer midi;
    // Controllers on the learned channel and on others, a note, and a SysEx far longer than any
    // controller message.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, block % 128), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 74, 127 - block % 128), 1);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 2);
    std::vector<juce::uint8> sysex(4000);
    for (size_t i = 0; i < sysex.size(); ++i)
        sysex[i] = static_cast<juce::uint8>(i % 128);
    midi.addEvent(
        juce::MidiMessage::createSysExMessage(sysex.data(), static_cast<int>(sysex.size())), 3);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 64), 5);
    return midi;
}

void setLayout(Processor& p, int channels)
{
    const auto set =
        channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    Processor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    ASSERT_TRUE(p.setBusesLayout(layout));
}

// Prepares, learns controller 20 on channel 1 for the high gain, then runs 1000 blocks with
// streams and bypass switching on their own rhythms, and returns the allocations, frees and locks
// made inside processBlock and processBlockBypassed.
qmtest::RealtimeCalls callsOverAThousandBlocks(Processor& p, int channels)
{
    setLayout(p, channels);
    p.prepareToPlay(48000.0, kPrepared);

    {
        juce::MidiBuffer learnMidi;
        learnMidi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 0), 0);
        p.midiLearn.armFor("hfGain");
        juce::AudioBuffer<float> silent(channels, kPrepared);
        silent.clear();
        p.processBlock(silent, learnMidi);
        p.midiLearn.timerCallback();
    }

    std::vector<juce::MidiBuffer> midis;
    for (int k = 0; k < 8; ++k)
        midis.push_back(hostMidi(k));
    midis.emplace_back(); // an empty MIDI buffer too

    // A host buffer of more channels than the layout uses, so the clearing of extra channels
    // runs as well.
    const int bufferChannels = channels + 1;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (const auto n : kLengths)
        buffers.emplace_back(bufferChannels, n);

    auto* bypass = p.getBypassParameter();
    qmtest::RealtimeCalls counted;
    for (int block = 0; block < 1000; ++block)
    {
        auto& buffer = buffers[static_cast<size_t>(block) % buffers.size()];
        for (int ch = 0; ch < bufferChannels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i,
                                 0.3f * std::sin(0.01f * static_cast<float>(block + i + ch)));
        auto& midi = midis[static_cast<size_t>(block) % midis.size()];

        bypass->setValueNotifyingHost((block / 7) % 2 == 1 ? 1.0f : 0.0f);
        p.taps.streamsOn = (block / 5) % 2 == 0;
        const bool hostBypass = block % 11 == 10;

        const auto before = qmtest::forbiddenCallsOnThisThread();
        if (hostBypass)
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
        counted += qmtest::forbiddenCallsOnThisThread() - before;

        // The editor tick and the learn timer, now and then; some blocks find the FIFOs full.
        if (block % 50 == 0)
        {
            p.midiLearn.timerCallback();
            std::vector<qelmora::hw::MeterFrame> frames(qelmora::hw::Taps::frameCapacity);
            p.taps.readFrames(frames.data(), static_cast<int>(frames.size()));
            std::vector<float> samples(qelmora::hw::Taps::streamCapacity);
            for (auto* stream : {&p.taps.inMid, &p.taps.outMid, &p.taps.outSide})
                stream->read(samples.data(), static_cast<int>(samples.size()));
        }
    }
    return counted;
}

class ProcessorAllocation : public testing::TestWithParam<int>
{
};

TEST_P(ProcessorAllocation, AThousandBlocksAllocateNothing)
{
    Processor p(ombrix::makeUnit());
    const auto calls = callsOverAThousandBlocks(p, GetParam());
    EXPECT_EQ(calls.allocatorCalls(), 0) << calls.describe();
    EXPECT_EQ(calls.locks(), 0) << calls.describe();
    // The learned controller did reach its parameter, so the mapped path ran.
    EXPECT_NE(p.parameter("hfGain")->getValue(), p.parameter("hfGain")->getDefaultValue());
}

INSTANTIATE_TEST_SUITE_P(Channels, ProcessorAllocation, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& i)
                         { return i.param == 1 ? std::string("Mono") : std::string("Stereo"); });

// The same run with ports that allocate or lock in process: the count must see them, or the test
// above proves nothing.
enum class Misdeed
{
    newVector,
    cMalloc,
    stdMutex,
};

class AllocatingPort final : public qelmora::hw::Port
{
public:
    explicit AllocatingPort(Misdeed m = Misdeed::newVector) : misdeed(m) {}
    void prepare(double, int) override {}
    bool applyBeforePrepare() const override { return false; }
    void reconfigure(double, int) override {}
    void apply(const float*) override {}
    void process(float* left, float*, int n) override
    {
        if (misdeed == Misdeed::cMalloc)
        {
            void* block = std::malloc(static_cast<size_t>(n) * sizeof(float));
            kept = block != nullptr ? static_cast<size_t>(n) : 0;
            std::free(block);
        }
        else if (misdeed == Misdeed::stdMutex)
        {
            const std::lock_guard<std::mutex> hold(mutex);
            kept = static_cast<size_t>(n);
        }
        else
        {
            auto copy = std::make_unique<std::vector<float>>(left, left + n);
            kept = copy->size();
        }
    }
    void stop() override {}
    int latencySamples() const override { return 16; }
    void setReference(bool) override {}
    bool isReference() const override { return false; }

private:
    Misdeed misdeed;
    std::mutex mutex;
    size_t kept = 0;
};

qmtest::RealtimeCalls callsWith(Misdeed misdeed)
{
    auto unit = ombrix::makeUnit();
    unit.makePort = [misdeed] { return std::make_unique<AllocatingPort>(misdeed); };
    Processor p(std::move(unit));
    return callsOverAThousandBlocks(p, 2);
}

TEST(ProcessorAllocation, TheCountSeesAPortThatAllocates)
{
    EXPECT_GT(callsWith(Misdeed::newVector).allocations(), 0);
}

TEST(ProcessorAllocation, TheCountSeesAPortThatCallsMallocOrLocks)
{
    if (!qmtest::RealtimeCalls::counted())
        GTEST_SKIP() << "this build does not count the C library's calls";
    const auto c = callsWith(Misdeed::cMalloc);
    EXPECT_GT(c.mallocs, 0) << c.describe();
    EXPECT_GT(c.frees, 0) << c.describe();
    EXPECT_GT(callsWith(Misdeed::stdMutex).mutexLocks, 0);
}

} // namespace
