// MIDI learn with the audio thread and a host thread running beside the message thread.

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"

#include "client/hw/midi/HwMidiLearn.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using qelmora::hw::MidiLearn;
using qelmora::hw::Processor;
using qmtest::controllers;
using qmtest::pumpMessages;
using State = MidiLearn::State;

// Each channel sends its own controller number, so a capture that mixed two messages shows.
int controllerOf(int channel)
{
    return (channel * 7 + 3) % 128;
}

// A host restoring its state on its own thread while the audio thread sends controllers.
TEST(MidiLearnThreads, RestoreOffTheMessageThreadLandsOnIt)
{
    Processor processor(ombrix::makeUnit());
    auto& learn = processor.midiLearn;
    std::atomic<int> offThreadCalls{0};
    learn.onChange = [&]
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThreadCalls;
    };

    auto xml =
        juce::parseXML("<MIDI_MAPPINGS><MAP cc=\"9\" ch=\"2\" param=\"hfBell\"/></MIDI_MAPPINGS>");
    processor.parameterTree.state.appendChild(juce::ValueTree::fromXml(*xml), nullptr);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            const auto buffer = controllers({{1, 1, 1}, {2, 9, 127}});
            while (!stop.load())
                learn.processMidi(buffer);
        });
    std::thread host([&] { learn.restoreFromState(); });
    host.join();

    for (int i = 0; i < 100 && learn.getMappings().empty(); ++i)
        pumpMessages(10);
    stop = true;
    audio.join();
    // Armed only after the audio thread stops: with it running, the mapped controller could be
    // the one captured, which would move that mapping instead of adding one.
    learn.armFor("lfBell");
    learn.processMidi(controllers({{1, 1, 1}}));
    for (int i = 0; i < 100 && learn.getState() != State::learned; ++i)
        pumpMessages(10);

    EXPECT_EQ(offThreadCalls.load(), 0);
    EXPECT_EQ(learn.getState(), State::learned);
    int cc = -1, channel = -1;
    ASSERT_TRUE(learn.getMappingFor("lfBell", cc, channel));
    EXPECT_EQ(learn.getMappings().size(), 2u);
}

// Learning again and again while the audio thread streams controllers of every channel: each
// capture is one whole message, mappings stay one-to-one, and mapped values keep flowing.
TEST(MidiLearnThreads, CaptureWhileControllersStream)
{
    Processor processor(ombrix::makeUnit());
    auto& learn = processor.midiLearn;

    std::vector<juce::MidiBuffer> blocks(MidiLearn::numChannels);
    for (int channel = 1; channel <= MidiLearn::numChannels; ++channel)
        for (int i = 0; i < 4; ++i)
            blocks[static_cast<size_t>(channel - 1)].addEvent(
                juce::MidiMessage::controllerEvent(channel, controllerOf(channel),
                                                   (channel * 13 + i) % 128),
                i);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (size_t n = 0; !stop.load(std::memory_order_relaxed); ++n)
                learn.processMidi(blocks[n % blocks.size()]);
        });

    const char* const ids[] = {"hfGain", "hfBell", "lmfFreq"};
    bool allLearned = true;
    for (int round = 0; round < 60 && allLearned; ++round)
    {
        const char* id = ids[round % 3];
        learn.armFor(id);
        for (int tick = 0; tick < 20000 && learn.getState() != State::learned; ++tick)
        {
            learn.timerCallback();
            std::this_thread::yield();
        }
        allLearned = learn.getState() == State::learned;
        EXPECT_EQ(learn.getLearnedCc(), controllerOf(learn.getLearnedChannel())) << round;

        int cc = -1, channel = -1;
        EXPECT_TRUE(learn.getMappingFor(id, cc, channel)) << round;
        EXPECT_EQ(cc, learn.getLearnedCc());
        EXPECT_EQ(channel, learn.getLearnedChannel());

        const auto& mappings = learn.getMappings();
        for (size_t i = 0; i < mappings.size(); ++i)
            for (size_t j = i + 1; j < mappings.size(); ++j)
            {
                EXPECT_NE(mappings[i].param, mappings[j].param) << round;
                EXPECT_FALSE(mappings[i].cc == mappings[j].cc &&
                             mappings[i].channel == mappings[j].channel)
                    << round;
            }
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(allLearned);

    for (int tick = 0; tick < 30; ++tick)
        learn.timerCallback();
    for (auto* p : processor.getParameters())
        EXPECT_TRUE(p->getValue() >= 0.0f && p->getValue() <= 1.0f);
}

} // namespace
