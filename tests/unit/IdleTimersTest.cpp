// An instance that shows no editor and has nothing mapped wakes no timer of its own; the MIDI
// learn tick runs while a learn listens, a controller is mapped or a glide moves, and a port
// whose latency may change keeps its latency watch.

#include <gtest/gtest.h>

#include "ProcessorTestPort.h"
#include "tests/support/MessageLoop.h"

#include "client/hw/midi/HwMidiLearn.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

namespace
{
using qelmora::hw::Processor;
using qmtest::controllers;

class IdleTimers : public testing::Test
{
protected:
    Processor processor{ombrix::makeUnit()};
    qelmora::hw::MidiLearn& learn = processor.midiLearn;
};

TEST_F(IdleTimers, AnInstanceWithNothingToDoRunsNoTimer)
{
    EXPECT_FALSE(processor.latencyWatched());
    EXPECT_FALSE(learn.tickRunning());
}

TEST_F(IdleTimers, TheLearnTickRunsWhileALearnListensOrAControllerIsMapped)
{
    learn.armFor("hfGain");
    EXPECT_TRUE(learn.tickRunning());
    learn.cancel();
    EXPECT_FALSE(learn.tickRunning());

    learn.armFor("hfGain");
    learn.processMidi(controllers({{1, 20, 0}}));
    learn.timerCallback();
    ASSERT_EQ(learn.getState(), qelmora::hw::MidiLearn::State::learned);
    EXPECT_TRUE(learn.tickRunning()); // the mapping may move the parameter on any block

    // A mapped controller's value arrives through the running tick, with the message loop
    // pumped as a host's would be.
    auto& gain = *processor.parameter("hfGain");
    learn.processMidi(controllers({{1, 20, 127}}));
    qmtest::pumpMessages(600);
    EXPECT_FLOAT_EQ(gain.getValue(), 1.0f);

    learn.clearAllMappings();
    qmtest::pumpMessages(50);
    EXPECT_FALSE(learn.tickRunning());
}

TEST(IdleTimersPort, APortWhoseLatencyMayChangeKeepsItsWatch)
{
    auto log = std::make_shared<qmtest::PortLog>();
    auto processor = qmtest::makeProcessor(log);
    EXPECT_TRUE(processor->latencyWatched());
}
} // namespace
