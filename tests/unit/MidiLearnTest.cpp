/*
 * Drives MIDI learn by hand: controller messages go into processMidi, and a direct call to
 * timerCallback then turns them into a mapping or into parameter movement, so results are checked
 * after a tick. The fixture tests share a pattern of arming a parameter, sending a controller and
 * ticking, with onChange calls counted along the way. The restore tests instead place mapping XML
 * in the parameter tree, call restoreFromState and look at which entries survive. Between them
 * they fix the capture rules, the glide timing, the queue size, the one-to-one rule between
 * controllers and parameters, and the saved format.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"

#include "client/hw/midi/HwMidiLearn.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

namespace
{
using qelmora::hw::MidiLearn;
using qelmora::hw::Processor;
using qmtest::controllers;
using qmtest::pumpMessages;
using State = MidiLearn::State;

// The processor's own MIDI learn, driven by hand: the tests tick the timer themselves.
class MidiLearnTest : public testing::Test
{
protected:
    // The counter is hooked up before each test body runs. Tests that check an exact number of
    // notifications set it back to zero first, so that earlier arming or learning is not counted.
    void SetUp() override
    {
        learn.onChange = [this] { ++changes; };
    }

    // The id must name an existing parameter, because the lookup result is dereferenced without a
    // check.
    juce::RangedAudioParameter& param(const char* id) { return *processor.parameter(id); }

    // Each entry is {channel, controller, value} with channels counted from 1. All entries travel
    // in one buffer and one processMidi call, so tests that need separate blocks call this more
    // than once.
    void send(std::initializer_list<std::array<int, 3>> messages)
    {
        learn.processMidi(controllers(messages));
    }

    // Runs a whole learn cycle with value 0 and leaves the state at learned. The tick is what
    // completes the mapping. A failed ASSERT returns from this helper only, so the calling test
    // still runs on after it.
    void learnController(const char* id, int channel, int cc)
    {
        learn.armFor(id);
        send({{channel, cc, 0}});
        learn.timerCallback();
        ASSERT_EQ(learn.getState(), State::learned);
    }

    Processor processor{ombrix::makeUnit()};
    // Refers into the processor above, so it has to be declared after it: members are initialised
    // in declaration order.
    MidiLearn& learn = processor.midiLearn;
    int changes = 0;
};

TEST_F(MidiLearnTest, ListeningCapturesTheFirstControllerAndMovesNothing)
{
    auto& gain = param("hfGain");
    const float before = gain.getValue();

    learn.armFor("hfGain");
    EXPECT_EQ(learn.getState(), State::listening);
    // Three different controllers arrive before the tick, over two buffers. The first one, channel
    // 3 controller 20, must win, and its value of 127 must not reach the parameter, neither now
    // nor when the mapping is made.
    send({{3, 20, 127}, {4, 21, 0}});
    send({{5, 22, 64}});
    EXPECT_EQ(gain.getValue(), before);

    changes = 0;
    learn.timerCallback();
    EXPECT_EQ(learn.getState(), State::learned);
    EXPECT_EQ(learn.getLearnedCc(), 20);
    EXPECT_EQ(learn.getLearnedChannel(), 3);
    EXPECT_EQ(learn.getLearnedParam(), "hfGain");
    EXPECT_TRUE(learn.getArmedParam().isEmpty());
    EXPECT_EQ(changes, 2); // captured, then learned
    EXPECT_EQ(gain.getValue(), before);

    int cc = -1, channel = -1;
    ASSERT_TRUE(learn.getMappingFor("hfGain", cc, channel));
    EXPECT_EQ(cc, 20);
    EXPECT_EQ(channel, 3);
    // A controller was learned for hfGain alone, so another parameter reports no mapping.
    EXPECT_FALSE(learn.getMappingFor("hfFreq", cc, channel));
}

// An unknown id and an empty one are both refused without leaving idle and without a notification.
TEST_F(MidiLearnTest, UnknownIdsAreNeverArmed)
{
    learn.armFor("noSuchParam");
    learn.armFor("");
    EXPECT_EQ(learn.getState(), State::idle);
    EXPECT_EQ(changes, 0);
}

TEST_F(MidiLearnTest, NextLearnWaitsForAFreshController)
{
    learnController("hfGain", 1, 10);
    send({{1, 11, 5}}); // arrives after the capture was taken: not a capture
    // Controller 11 came in while nothing was armed, so arming now must not pick it up: the tick
    // finds no capture and the state stays at listening until controller 12 arrives.
    learn.armFor("hmfGain");
    learn.timerCallback();
    EXPECT_EQ(learn.getState(), State::listening);

    send({{1, 12, 5}});
    learn.timerCallback();
    int cc = -1, channel = -1;
    ASSERT_TRUE(learn.getMappingFor("hmfGain", cc, channel));
    EXPECT_EQ(cc, 12);
}

// Each tick covers about 0.4866 of the remaining distance, so from 0 to 1 roughly 0.00017 is left
// after 13 ticks and a pure exponential would still leave about 0.00009 after 14. The exact
// comparison with 1.0 therefore demands that the glide lands on its target instead of creeping
// towards it for ever.
TEST_F(MidiLearnTest, ContinuousParameterReachesTargetExactlyOnFourteenthTick)
{
    auto& gain = param("hfGain");
    gain.setValueNotifyingHost(0.0f);
    learnController("hfGain", 1, 74);

    send({{1, 74, 127}});
    float previous = gain.getValue();
    for (int tick = 1; tick <= 13; ++tick)
    {
        learn.timerCallback();
        const float now = gain.getValue();
        // Strictly rising and still below the target: a stalled glide fails the first check, an
        // early landing the second.
        EXPECT_GT(now, previous) << "tick " << tick;
        EXPECT_LT(now, 1.0f) << "tick " << tick;
        previous = now;
    }
    learn.timerCallback();
    EXPECT_EQ(gain.getValue(), 1.0f);
}

TEST_F(MidiLearnTest, ControllerMovesMakeNoUndoSteps)
{
    learnController("hfGain", 1, 74);
    learnController("hfBell", 1, 75);
    // Learning itself must not have left an undo step either, otherwise the final check would
    // prove nothing about the moves.
    ASSERT_FALSE(processor.undoHistory.canUndo());
    send({{1, 74, 127}, {1, 75, 127}});
    // Twenty ticks are more than the fourteen that a full-range glide needs, so both parameters
    // are at rest when they are read.
    for (int tick = 0; tick < 20; ++tick)
        learn.timerCallback();
    // Gives work deferred to the message loop a chance to run, so that an undo step recorded late
    // would still be seen.
    pumpMessages(50);
    EXPECT_EQ(param("hfGain").getValue(), 1.0f);
    EXPECT_EQ(param("hfBell").getValue(), 1.0f);
    EXPECT_FALSE(processor.undoHistory.canUndo());
}

TEST_F(MidiLearnTest, FirstGlideStepCoversTheFactorOfTheDistance)
{
    auto& gain = param("hfGain");
    gain.setValueNotifyingHost(0.0f);
    learnController("hfGain", 1, 74);
    send({{1, 74, 127}});
    learn.timerCallback();
    EXPECT_NEAR(gain.getValue(), 0.48658287f, 1.0e-6f);
}

// A new value replaces the target in mid-glide and the movement goes on from where the parameter
// stands. Two ticks towards 1 reach about 0.736; the next one, now aimed at 0, brings it down to
// about 0.378.
TEST_F(MidiLearnTest, SecondValueRetargetsTheGlide)
{
    auto& gain = param("hfGain");
    gain.setValueNotifyingHost(0.0f);
    learnController("hfGain", 1, 74);

    send({{1, 74, 127}});
    learn.timerCallback();
    learn.timerCallback();
    const float high = gain.getValue();
    send({{1, 74, 0}});
    learn.timerCallback();
    EXPECT_LT(gain.getValue(), high);
    for (int i = 0; i < 20; ++i)
        learn.timerCallback();
    EXPECT_EQ(gain.getValue(), 0.0f);
}

// The parameter keeps the raw value / 127 while the switch reads it against one half: 64 / 127 is
// about 0.504 and on, 63 / 127 about 0.496 and off. The cases alternate, so every step has to flip
// the switch.
TEST_F(MidiLearnTest, SwitchJumpsAndReadsSixtyThreeAsOff)
{
    auto& bell = dynamic_cast<juce::AudioParameterBool&>(param("hfBell"));
    learnController("hfBell", 2, 30);

    const std::pair<int, bool> cases[] = {{64, true}, {63, false}, {127, true}, {0, false}};
    for (const auto& [value, on] : cases)
    {
        send({{2, 30, value}});
        learn.timerCallback(); // one tick: a switch does not glide
        EXPECT_EQ(param("hfBell").getValue(), static_cast<float>(value) / 127.0f)
            << "controller value " << value;
        EXPECT_EQ(bell.get(), on) << "controller value " << value;
    }
}

// The last value is the probe. With 511 values ahead of it, it takes the 512th place and switches
// lfBell on; with 512 ahead, the queue is full and it is dropped, leaving lfBell at 0. Both
// parameters are switches, so a single tick shows the outcome.
TEST_F(MidiLearnTest, QueueHoldsFiveHundredTwelveValues)
{
    learnController("hfBell", 1, 1);
    learnController("lfBell", 1, 2);

    for (const int waiting : {511, 512})
    {
        // The first round leaves lfBell on, so it is reset here; without this the second round
        // could not show that the value was lost.
        param("lfBell").setValueNotifyingHost(0.0f);
        juce::MidiBuffer buffer;
        for (int i = 0; i < waiting; ++i)
            buffer.addEvent(juce::MidiMessage::controllerEvent(1, 1, 0), i);
        buffer.addEvent(juce::MidiMessage::controllerEvent(1, 2, 127), waiting);
        learn.processMidi(buffer);
        learn.timerCallback();
        EXPECT_EQ(param("lfBell").getValue(), waiting == 511 ? 1.0f : 0.0f)
            << waiting << " values waiting";
    }
}

// 119 is the highest controller that can be learned (120 to 127 are channel-mode messages); a
// restored mapping on 127 still maps (RestoredMapping).
TEST_F(MidiLearnTest, ChannelSixteenControllerOneNineteenMaps)
{
    learnController("hfBell", 16, 119);
    send({{16, 119, 127}});
    learn.timerCallback();
    EXPECT_EQ(param("hfBell").getValue(), 1.0f);

    // Value 0 would switch hfBell off if the channel or the controller number were matched
    // loosely.
    send({{15, 119, 0}, {16, 118, 0}}); // neighbours are not mapped
    learn.timerCallback();
    EXPECT_EQ(param("hfBell").getValue(), 1.0f);
}

// A host's transport stop sends all-notes-off and its kin (120 to 127) on every channel: they are
// never what the user meant to learn.
TEST_F(MidiLearnTest, ChannelModeMessagesAreNotLearned)
{
    learn.armFor("hfGain");
    // Covers several channels, including 16, and both ends of the range. These are sent while
    // listening, and the learn must outlast them to capture the ordinary controller 7 below.
    std::initializer_list<std::array<int, 3>> stop = {
        {1, 120, 0}, {1, 121, 0}, {1, 123, 0}, {2, 127, 0}, {16, 124, 0}};
    send(stop);
    learn.timerCallback();
    EXPECT_EQ(learn.getState(), State::listening);

    send({{3, 7, 10}});
    learn.timerCallback();
    EXPECT_EQ(learn.getState(), State::learned);
    EXPECT_EQ(learn.getLearnedCc(), 7);
    EXPECT_EQ(learn.getLearnedChannel(), 3);
}

TEST_F(MidiLearnTest, OtherMessagesAreIgnored)
{
    // The mapping uses number 64 so that the note, the aftertouch and the program change below
    // carry the same channel and number. A handler that looked at the number but not at the
    // message type would switch hfBell on.
    learnController("hfBell", 1, 64);
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 64, 1.0f), 0);
    buffer.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 1);
    buffer.addEvent(juce::MidiMessage::aftertouchChange(1, 64, 127), 2);
    buffer.addEvent(juce::MidiMessage::programChange(1, 64), 3);
    learn.processMidi(buffer);
    learn.timerCallback();
    EXPECT_EQ(param("hfBell").getValue(), 0.0f);
}

// Both directions are covered: a controller given to a second parameter leaves the first, and a
// parameter given a second controller drops its old one. One mapping remains after three learns.
TEST_F(MidiLearnTest, LearningIsOneToOne)
{
    learnController("hfGain", 1, 7);
    learnController("hmfGain", 1, 7); // the controller moves to hmfGain
    int cc = -1, channel = -1;
    EXPECT_FALSE(learn.getMappingFor("hfGain", cc, channel));
    ASSERT_TRUE(learn.getMappingFor("hmfGain", cc, channel));

    learnController("hmfGain", 2, 9); // hmfGain gets another controller
    ASSERT_TRUE(learn.getMappingFor("hmfGain", cc, channel));
    EXPECT_EQ(cc, 9);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(learn.getMappings().size(), 1u);

    // The old controller drives nothing any more.
    const float before = param("hmfGain").getValue();
    send({{1, 7, 127}});
    learn.timerCallback();
    EXPECT_EQ(param("hmfGain").getValue(), before);
}

TEST_F(MidiLearnTest, RemovingAndClearing)
{
    learnController("hfGain", 1, 7);
    learnController("lfGain", 1, 8);

    changes = 0;
    // hmfQ has no mapping, so removing it changes nothing and must stay silent.
    learn.removeMapping("hmfQ");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(learn.getMappings().size(), 2u);

    learn.removeMapping("hfGain");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(learn.getMappings().size(), 1u);

    learn.clearAllMappings();
    EXPECT_TRUE(learn.getMappings().empty());
    const float before = param("lfGain").getValue();
    send({{1, 8, 127}});
    learn.timerCallback();
    EXPECT_EQ(param("lfGain").getValue(), before);
    // The saved copy in the parameter tree has to be emptied too, or the cleared mappings would
    // return on the next restore. A missing child also counts as zero children here.
    EXPECT_EQ(processor.parameterTree.state.getChildWithName("MIDI_MAPPINGS").getNumChildren(), 0);
}

TEST_F(MidiLearnTest, LearnModeOffEndsListeningWithOneChange)
{
    learn.setLearnMode(true);
    learn.armFor("hfGain");
    // Reset after arming, so that the count covers the switch-off alone. Ending both the learn
    // mode and the listening gives a single notification, and switching off again gives none.
    changes = 0;
    learn.setLearnMode(false);
    EXPECT_EQ(learn.getState(), State::idle);
    EXPECT_TRUE(learn.getArmedParam().isEmpty());
    EXPECT_EQ(changes, 1);
    learn.setLearnMode(false);
    EXPECT_EQ(changes, 1);

    // Nothing captured while idle becomes a mapping later.
    send({{1, 5, 5}});
    learn.armFor("hfGain");
    learn.timerCallback();
    EXPECT_EQ(learn.getState(), State::listening);
}

// Cancelling ends the listening for lfGain and keeps the mapping that hfGain already had.
TEST_F(MidiLearnTest, CancelLeavesMappingsAlone)
{
    learnController("hfGain", 1, 7);
    learn.armFor("lfGain");
    learn.cancel();
    EXPECT_EQ(learn.getState(), State::idle);
    EXPECT_EQ(learn.getMappings().size(), 1u);
}

TEST_F(MidiLearnTest, SavedMappingsComeBackInAFreshInstance)
{
    learnController("hfGain", 1, 74);
    // Channel 16 and controller 0 are edge values: a restore that took 0 for "not set" would lose
    // this mapping.
    learnController("lfBell", 16, 0);

    const auto saved = processor.parameterTree.state.getChildWithName("MIDI_MAPPINGS");
    // Learning has already written both entries to the tree, in the order they were learned; no
    // separate save call is made.
    ASSERT_EQ(saved.getNumChildren(), 2);
    EXPECT_EQ(saved.getChild(0).getType().toString(), "MAP");
    EXPECT_EQ(static_cast<int>(saved.getChild(0)["cc"]), 74);
    EXPECT_EQ(static_cast<int>(saved.getChild(0)["ch"]), 1);
    EXPECT_EQ(saved.getChild(0)["param"].toString(), "hfGain");

    // Through XML text, as a host keeps it; no callback is bound in the fresh instance.
    const auto xml = processor.parameterTree.state.createXml();
    Processor fresh(ombrix::makeUnit());
    // The text round trip turns the numbers into strings, which the restore has to parse. The copy
    // detaches the child from its parsed parent, since a ValueTree can have only one parent.
    fresh.parameterTree.state.appendChild(juce::ValueTree::fromXml(*juce::parseXML(xml->toString()))
                                              .getChildWithName("MIDI_MAPPINGS")
                                              .createCopy(),
                                          nullptr);
    fresh.midiLearn.restoreFromState();

    int cc = -1, channel = -1;
    ASSERT_TRUE(fresh.midiLearn.getMappingFor("lfBell", cc, channel));
    EXPECT_EQ(cc, 0);
    EXPECT_EQ(channel, 16);
    fresh.midiLearn.processMidi(controllers({{16, 0, 127}}));
    fresh.midiLearn.timerCallback();
    EXPECT_EQ(fresh.parameter("lfBell")->getValue(), 1.0f);
}

// One MAP entry as attribute text. The numbers are strings so that a case can hold malformed
// input, and `kept` tells whether the restore should accept the entry.
struct RestoredMap
{
    const char* cc;
    const char* ch;
    const char* param;
    bool kept;
};

class RestoredMapping : public testing::TestWithParam<RestoredMap>
{
};

TEST_P(RestoredMapping, KeptOnlyWhenValid)
{
    const auto& c = GetParam();
    Processor processor(ombrix::makeUnit());
    auto xml = juce::parseXML(juce::String("<MIDI_MAPPINGS><MAP cc=\"") + c.cc + "\" ch=\"" + c.ch +
                              "\" param=\"" + c.param + "\"/></MIDI_MAPPINGS>");
    ASSERT_NE(xml, nullptr);
    processor.parameterTree.state.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
    processor.midiLearn.restoreFromState();

    EXPECT_EQ(processor.midiLearn.getMappings().size(), c.kept ? 1u : 0u);
    // An accepted entry must also drive its parameter. One tick is enough for that only because
    // the kept cases name switches; a gliding parameter would not be at 1.0 yet.
    if (c.kept)
    {
        processor.midiLearn.processMidi(controllers(
            {{juce::String(c.ch).getIntValue(), juce::String(c.cc).getIntValue(), 127}}));
        processor.midiLearn.timerCallback();
        EXPECT_EQ(processor.parameter(c.param)->getValue(), 1.0f);
    }
}

// Besides values just outside channels 1 to 16 and controllers 0 to 127, the list has text that a
// lenient parser would let through: "5x" would read as 5, "1.5" as 1, and "x" or an empty string
// as 0, all of them valid numbers. The last case does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    MidiLearn, RestoredMapping,
    testing::Values(RestoredMap{"127", "16", "hfBell", true}, RestoredMap{"0", "1", "lfBell", true},
                    RestoredMap{"5", "0", "hfBell", false}, RestoredMap{"5", "17", "hfBell", false},
                    RestoredMap{"128", "1", "hfBell", false},
                    RestoredMap{"-1", "1", "hfBell", false},
                    RestoredMap{"5", "1", "noSuchParam", false}, RestoredMap{"5", "1", "", false},
                    RestoredMap{"x", "1", "hfBell", false}, RestoredMap{"5x", "1", "hfBell", false},
                    RestoredMap{"5", "1.5", "hfBell", false}, RestoredMap{"", "1", "hfBell", false},
                    RestoredMap{"99999999999", "1", "hfBell", false}));

// Of four entries, the first lacks cc, the second lacks ch and the third has another tag. The last
// one is valid and must survive although it follows bad entries for the same parameter; its
// parameter name tells it apart from the third, which also has controller 4.
TEST(MidiLearnRestore, EntriesMissingAFieldOrOfAnotherTagAreDropped)
{
    Processor processor(ombrix::makeUnit());
    auto xml = juce::parseXML("<MIDI_MAPPINGS><MAP ch=\"1\" param=\"hfBell\"/><MAP cc=\"3\" "
                              "param=\"hfBell\"/><OTHER cc=\"4\" ch=\"1\" param=\"lfBell\"/>"
                              "<MAP cc=\"4\" ch=\"1\" param=\"hfBell\"/></MIDI_MAPPINGS>");
    processor.parameterTree.state.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
    processor.midiLearn.restoreFromState();
    ASSERT_EQ(processor.midiLearn.getMappings().size(), 1u);
    EXPECT_EQ(processor.midiLearn.getMappings()[0].cc, 4);
    EXPECT_EQ(processor.midiLearn.getMappings()[0].param, "hfBell");
}

} // namespace
