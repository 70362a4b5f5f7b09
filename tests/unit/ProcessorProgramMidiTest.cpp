// Program-change messages in a block's MIDI select no program: a host changes programs through
// its program list, and only controllers reach the processor's parameters (MIDI learn). However
// many a block holds, the processor applies none of them and its settings stay as they were.

#include "tests/unit/StateFixture.h"

#include <atomic>

namespace
{
using statetest::Processor;

// Counts the program applications that anything makes.
class CountingProcessor final : public Processor
{
public:
    CountingProcessor() : Processor(unitWithPrograms()) {}

    void setCurrentProgram(int index) override
    {
        ++applications;
        Processor::setCurrentProgram(index);
    }

    std::atomic<int> applications{0};

private:
    static qelmora::hw::UnitSpec unitWithPrograms()
    {
        auto unit = ombrix::makeUnit();
        unit.presets = statetest::threePresets();
        return unit;
    }
};

class ProgramChangeMessages : public testing::TestWithParam<int>
{
};

TEST_P(ProgramChangeMessages, SelectNoProgram)
{
    CountingProcessor p;
    p.prepareToPlay(48000.0, 512);
    statetest::turn(p, "lfGain", 0.7f);
    const auto before = statetest::saveState(p);
    const int undoBefore = p.undoHistory.canUndo() ? 1 : 0;

    juce::MidiBuffer midi;
    for (int i = 0; i < GetParam(); ++i)
        midi.addEvent(juce::MidiMessage::programChange(1 + i % 16, 1 + i % 2), i % 512);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    p.processBlock(buffer, midi);
    p.midiLearn.timerCallback(); // whatever the block queued for the message thread

    EXPECT_EQ(p.applications.load(), 0);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(statetest::saveState(p), before);
    EXPECT_EQ(p.undoHistory.canUndo() ? 1 : 0, undoBefore);
}

INSTANTIATE_TEST_SUITE_P(Counts, ProgramChangeMessages, testing::Values(1, 2, 2048));

} // namespace
