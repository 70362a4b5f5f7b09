// The editor switches the sample streams on and off while blocks run.

#include <gtest/gtest.h>

#include "tests/unit/StateFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// The input stream is pushed before processing and the output streams after it: both must come
// from one reading of the switch, or a block lands in one and not the other and the displays'
// input and output histories slide apart.
TEST(ProcessorStreamsThread, InputAndOutputStreamsAlwaysCoverTheSameBlocks)
{
    auto p = statetest::makeProcessor();
    constexpr int blockSize = 32;
    p->prepareToPlay(48000.0, blockSize);

    std::atomic<bool> stop{false};
    std::thread editor(
        [&]
        {
            bool on = false;
            while (!stop.load())
            {
                on = !on;
                p->taps.streamsOn = on;
            }
        });

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> drain(static_cast<size_t>(blockSize) * 4);
    int mismatches = 0;
    for (int block = 0; block < 20000; ++block)
    {
        buffer.clear();
        p->processBlock(buffer, midi);
        const auto in = p->taps.inMid.read(drain.data(), static_cast<int>(drain.size()));
        const auto out = p->taps.outMid.read(drain.data(), static_cast<int>(drain.size()));
        const auto side = p->taps.outSide.read(drain.data(), static_cast<int>(drain.size()));
        mismatches += (in != out || out != side) ? 1 : 0;
    }
    stop = true;
    editor.join();
    EXPECT_EQ(mismatches, 0);
}
} // namespace
