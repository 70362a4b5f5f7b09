#include "tests/support/MessageLoop.h"
#include "tests/unit/StateFixture.h"

#include <atomic>
#include <random>
#include <thread>

// Hosts may save, restore and change programs on threads of their own while the user works on
// the message thread and the audio thread runs.
namespace
{
using qelmora::hw::Preset;
using qelmora::hw::Processor;
using qmtest::pumpMessages;
using statetest::param;
using statetest::threePresets;
using statetest::turn;

using Slot = Processor::Slot;

void addMapping(Processor& p, int cc, const char* id)
{
    juce::ValueTree mappings("MIDI_MAPPINGS");
    juce::ValueTree map("MAP");
    map.setProperty("cc", cc, nullptr)
        .setProperty("ch", 1, nullptr)
        .setProperty("param", id, nullptr);
    mappings.appendChild(map, nullptr);
    p.parameterTree.state.removeChild(p.parameterTree.state.getChildWithName("MIDI_MAPPINGS"),
                                      nullptr);
    p.parameterTree.state.appendChild(mappings, nullptr);
    p.midiLearn.restoreFromState();
}

// A saved state with a mapping, another slot and view properties, from a processor of its own.
juce::MemoryBlock savedState(int cc, float hf, const char* user)
{
    auto p = statetest::makeProcessor(threePresets());
    addMapping(*p, cc, "hfGain");
    turn(*p, "hfGain", hf);
    p->selectCompareSlot(Slot::B);
    turn(*p, "lfGain", 1.0f - hf);
    p->applyPresetTag(juce::String("user:") + user);
    p->setViewProperty("displayOpen", cc);
    return statetest::saveState(*p);
}

TEST(StateThreads, ARestoreOnAHostThreadIsSavedAtOnceAndReachesMidiLearnOnTheMessageThread)
{
    const auto chunk = savedState(21, 0.75f, "Host");
    auto p = statetest::makeProcessor(threePresets());
    std::atomic<int> offThreadChanges{0};
    p->midiLearn.onChange = [&]
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThreadChanges;
    };

    juce::MemoryBlock savedOnHost;
    std::thread host(
        [&]
        {
            p->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
            p->getStateInformation(savedOnHost);
        });
    host.join();

    // The host gets back what it gave, mappings included, before the message thread has run.
    EXPECT_EQ(statetest::chunkText(savedOnHost), statetest::chunkText(chunk));
    EXPECT_EQ(p->getUserPresetName(), "Host");
    EXPECT_EQ(p->getCompareSlot(), Slot::B);

    for (int i = 0; i < 100 && p->midiLearn.getMappings().empty(); ++i)
        pumpMessages(10);
    ASSERT_EQ(p->midiLearn.getMappings().size(), 1u);
    EXPECT_EQ(p->midiLearn.getMappings()[0].cc, 21);
    EXPECT_EQ(offThreadChanges.load(), 0);
    EXPECT_EQ(statetest::chunkText(statetest::saveState(*p)), statetest::chunkText(chunk));
}

TEST(StateThreads, HostThreadsAndTheUserWorkAtOnce)
{
    const juce::MemoryBlock chunks[] = {savedState(21, 0.75f, "One"), savedState(22, 0.25f, "Two")};
    auto p = statetest::makeProcessor(threePresets());
    std::atomic<int> offThreadChanges{0};
    p->midiLearn.onChange = [&]
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThreadChanges;
    };

    constexpr int blockSize = 256;
    p->prepareToPlay(48000.0, blockSize);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 64), 0);
            while (!stop.load())
            {
                buffer.clear();
                buffer.setSample(0, 0, 1.0f);
                p->processBlock(buffer, midi);
            }
        });

    std::atomic<bool> hostDone{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                juce::MemoryBlock block;
                p->getStateInformation(block);
                const auto& chunk = chunks[i % 2];
                p->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
                p->setCurrentProgram(i % 3);
                p->getStateInformation(block);
                if (block.isEmpty())
                    ADD_FAILURE() << "nothing saved";
            }
            hostDone = true;
        });

    // The user on the message thread: knobs, undo and redo, compare, view, learn, presets.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int step = 0;
    while (!hostDone.load())
    {
        switch (step++ % 9)
        {
        case 0:
            turn(*p, "hmfGain", unit(random));
            break;
        case 1:
            p->undoHistory.undo();
            break;
        case 2:
            p->undoHistory.redo();
            break;
        case 3:
            p->selectCompareSlot(p->getCompareSlot() == Slot::A ? Slot::B : Slot::A);
            break;
        case 4:
            p->copyAToB();
            break;
        case 5:
            p->setViewProperty("traceA", step);
            break;
        case 6:
            addMapping(*p, step % 100, "lfGain");
            break;
        case 7:
            EXPECT_NE(p->programs().userPresetXml(), nullptr);
            break;
        default:
            p->stepPreset(1);
            break;
        }
        (void)p->undoHistory.canUndo();
        (void)p->presetDisplayName();
        pumpMessages(1);
    }
    host.join();
    stop = true;
    audio.join();
    pumpMessages(50);

    EXPECT_EQ(offThreadChanges.load(), 0);
    statetest::expectSane(*p);

    // Settled again, a restore on the message thread gives exactly the saved state back.
    p->setStateInformation(chunks[0].getData(), static_cast<int>(chunks[0].getSize()));
    EXPECT_EQ(statetest::chunkText(statetest::saveState(*p)), statetest::chunkText(chunks[0]));
    ASSERT_EQ(p->midiLearn.getMappings().size(), 1u);
    EXPECT_EQ(p->midiLearn.getMappings()[0].cc, 21);
}

struct GestureCount : juce::AudioProcessorListener
{
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::atomic<int> offMessageThread{0};
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override
    {
        ++begun;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
};

// A host thread's program change is no undo step of the user's, but its values come in gestures
// on the message thread, as the user's own would, so that the host records them as changes.
TEST(StateThreads, AProgramChangeOnAHostThreadMakesGesturesAndNoUndoStep)
{
    auto p = statetest::makeProcessor(threePresets());
    GestureCount gestures;
    p->addListener(&gestures);
    std::thread host([&] { p->setCurrentProgram(2); });
    host.join();
    EXPECT_EQ(p->getCurrentProgram(), 2);
    pumpMessages(20);
    p->removeListener(&gestures);
    EXPECT_GT(gestures.begun.load(), 0);
    EXPECT_EQ(gestures.offMessageThread.load(), 0);
    EXPECT_EQ(gestures.ended.load(), gestures.begun.load());
    EXPECT_EQ(p->getCurrentProgram(), 2);
    EXPECT_EQ(param(*p, "hfGain").getValue(), param(*p, "hfGain").convertTo0to1(-6.0f));
    EXPECT_FALSE(p->undoHistory.canUndo());
    EXPECT_EQ(p->undoHistory.suspendCount.load(), 0);
}

// Undo and redo asked for on several threads at once run one after another on the message
// thread; afterwards the history still records the user's gestures.
TEST(StateThreads, UndoCalledFromManyThreadsRunsOnTheMessageThreadAndKeepsRecording)
{
    auto p = statetest::makeProcessor();
    for (int i = 0; i < 20; ++i)
        turn(*p, "hfGain", 0.05f * static_cast<float>(i));

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 10; ++i)
                {
                    p->undoHistory.undo();
                    p->undoHistory.redo();
                }
            });
    for (auto& t : threads)
        t.join();
    pumpMessages(100);

    // Nothing is left half-applied: a gesture is recorded again.
    const auto before = param(*p, "lfGain").getValue();
    turn(*p, "lfGain", 0.9f);
    ASSERT_TRUE(p->undoHistory.canUndo());
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "lfGain").getValue(), before);
}

} // namespace

namespace
{
// A host that changes the program and then restores a state on its own thread gets the state:
// the program's values, still on their way to the message thread, do not land over it.
TEST(StateThreads, ARestoreAfterAHostThreadProgramChangeWins)
{
    auto p = statetest::makeProcessor(threePresets());
    turn(*p, "hfGain", 0.9f);
    const auto saved = statetest::saveState(*p);
    std::thread host(
        [&]
        {
            p->setCurrentProgram(2);
            p->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        });
    host.join();
    pumpMessages(20);
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f);
    EXPECT_EQ(statetest::chunkText(statetest::saveState(*p)), statetest::chunkText(saved));
}
} // namespace
