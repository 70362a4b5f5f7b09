/*
 * Checks UndoHistory inside a real processor: which changes become undo steps, and what undo(),
 * redo(), apply() and clear() do to the parameters and the preset tag. turn() changes a parameter
 * within a gesture, which records the state before it, while setValueNotifyingHost on its own
 * records nothing until checkpoint() is called. Results are read from the parameter values and
 * from copyStacks(), whose undo list runs from oldest to newest.
 */
#include "tests/unit/StateFixture.h"

#include <thread>

namespace
{
using qelmora::hw::Snapshot;
using qelmora::hw::UndoHistory;
using statetest::param;
using statetest::turn;

class UndoHistoryTest : public testing::Test
{
protected:
    std::unique_ptr<qelmora::hw::Processor> processor = statetest::makeProcessor();
    // Refers into the processor, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    UndoHistory& history = processor->undoHistory;

    float value(const char* id) { return param(*processor, id).getValue(); }
    size_t undoSteps() { return history.copyStacks().undo.size(); }
};

TEST_F(UndoHistoryTest, TwoGesturesWithoutAChangeLeaveOneStep)
{
    auto& gain = param(*processor, "hfGain");
    history.beginGesture(gain);
    gain.endChangeGesture();
    history.beginGesture(gain);
    gain.endChangeGesture();
    // The second gesture finds the state that the first one recorded, and an equal state is not
    // stored twice.
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(UndoHistoryTest, UndoRestoresTheValueBeforeTheGestureAndRedoBringsItBack)
{
    const float before = value("hfGain");
    turn(*processor, "hfGain", 0.8f);

    ASSERT_TRUE(history.canUndo());
    history.undo();
    EXPECT_EQ(value("hfGain"), before);
    EXPECT_TRUE(history.canRedo());

    history.redo();
    EXPECT_EQ(value("hfGain"), 0.8f);
    EXPECT_FALSE(history.canRedo());
}

TEST_F(UndoHistoryTest, AChangeAfterUndoEndsRedoAtOnce)
{
    turn(*processor, "hfGain", 0.8f);
    history.undo();
    ASSERT_TRUE(history.canRedo());

    param(*processor, "lfGain").setValueNotifyingHost(0.3f); // no gesture: no checkpoint yet
    EXPECT_FALSE(history.canRedo());
    // The entry is still stored but no longer offered, because the live state has moved away from
    // the one that undo left. The next checkpoint removes it.
    EXPECT_EQ(history.copyStacks().redo.size(), 1u);

    history.checkpoint();
    EXPECT_TRUE(history.copyStacks().redo.empty());
    // With the redo stack empty this must leave lfGain at 0.3.
    history.redo();
    EXPECT_EQ(value("lfGain"), 0.3f);
}

TEST_F(UndoHistoryTest, KeepsTheNewestOfMoreCheckpointsThanItsLimit)
{
    auto& gain = param(*processor, "hfGain");
    // One more than fits, so the oldest snapshot, recorded[0], drops out and recorded[1] becomes
    // the front.
    const int count = qelmora::hw::Processor::undoLimit + 1;
    std::vector<float> recorded;
    for (int i = 0; i < count; ++i)
    {
        // Each round needs a value of its own, since a checkpoint of an unchanged state adds no
        // step.
        gain.setValueNotifyingHost(static_cast<float>(i) / static_cast<float>(count));
        recorded.push_back(gain.getValue());
        history.checkpoint();
    }
    const auto stacks = history.copyStacks();
    ASSERT_EQ(stacks.undo.size(), static_cast<size_t>(qelmora::hw::Processor::undoLimit));
    EXPECT_EQ(stacks.undo.front().values[0], recorded[1]);
    EXPECT_EQ(stacks.undo.back().values[0], recorded.back());
}

TEST_F(UndoHistoryTest, UndoWithNothingDifferentDoesNothing)
{
    history.checkpoint();
    history.checkpoint();
    // One step is stored, but it equals the current state, so there is nothing to go back to.
    EXPECT_FALSE(history.canUndo());
    history.undo();
    EXPECT_TRUE(history.copyStacks().redo.empty());
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(UndoHistoryTest, UndoSkipsStatesEqualToTheCurrentOne)
{
    turn(*processor, "hfGain", 0.8f); // records the default
    history.checkpoint();             // records 0.8
    // The top of the stack is 0.8, which is also the current value. Undo passes over it to the
    // default; otherwise the user's first undo would seem to do nothing.
    history.undo();
    EXPECT_NE(value("hfGain"), 0.8f);
}

TEST_F(UndoHistoryTest, UndoRestoresThePresetTag)
{
    processor->applyPresetTag("user:Vocal");
    turn(*processor, "hfGain", 0.8f);
    // This tag change is made outside a gesture, yet redo brings it back, because undo() keeps the
    // state it leaves, tag included.
    processor->applyPresetTag("user:Drums");

    history.undo();
    EXPECT_EQ(processor->presetTag(), "user:Vocal");
    history.redo();
    EXPECT_EQ(processor->presetTag(), "user:Drums");
}

TEST_F(UndoHistoryTest, AutomationWithoutGesturesMakesNoSteps)
{
    for (float v : {0.1f, 0.5f, 0.9f})
        param(*processor, "hmfGain").setValueNotifyingHost(v);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(UndoHistoryTest, ABulkChangeMakesOnlyTheCheckpointBeforeIt)
{
    history.checkpoint();
    {
        // While this object lives, the gestures inside turn() record nothing. A single undo then
        // takes both parameters back to the checkpoint, where they stood at 0.5.
        const UndoHistory::ScopedSuspend suspend(history);
        turn(*processor, "hfGain", 0.1f);
        turn(*processor, "lfGain", 0.9f);
    }
    EXPECT_EQ(undoSteps(), 1u);
    history.undo();
    EXPECT_EQ(value("hfGain"), 0.5f);
    EXPECT_EQ(value("lfGain"), 0.5f);
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int starts = 0;
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { starts += starting ? 1 : 0; }
};

TEST_F(UndoHistoryTest, ApplyingTheCurrentStateStartsNoGestureButSetsTheTag)
{
    GestureCounter counter;
    for (auto* p : processor->getParameters())
        p->addListener(&counter);

    auto same = history.capture();
    same.tag = "user:Kept";
    history.apply(same);

    // The parameters hold a plain pointer to the counter, and the processor outlives it, so it has
    // to be taken off before the test ends.
    for (auto* p : processor->getParameters())
        p->removeListener(&counter);
    EXPECT_EQ(counter.starts, 0);
    EXPECT_EQ(processor->presetTag(), "user:Kept");
}

TEST_F(UndoHistoryTest, BypassIsPartOfEveryStep)
{
    turn(*processor, "bypass", 1.0f);
    history.undo();
    EXPECT_EQ(value("bypass"), 0.0f);
}

TEST_F(UndoHistoryTest, GesturesOnAnotherThreadAreNotRecorded)
{
    // The same turn() records a step when it runs on the test's own thread. The join makes sure
    // the change is complete before the stack is read.
    std::thread host([this] { turn(*processor, "hfGain", 0.7f); });
    host.join();
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(UndoHistoryTest, ASnapshotWithNaNNeverEqualsAndNeverReachesAParameter)
{
    auto s = history.capture();
    s.values[0] = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal even to itself, so a snapshot holding one differs from its own copy.
    EXPECT_NE(s, s);

    s.values[1] = 1.0f;
    // Only the NaN entry is skipped: hfGain keeps its 0.5 while the next value, hfFreq, is still
    // set.
    history.apply(s);
    EXPECT_EQ(value("hfGain"), 0.5f);
    EXPECT_EQ(value("hfFreq"), 1.0f);
}

TEST_F(UndoHistoryTest, ClearLeavesNothingToUndoOrRedo)
{
    turn(*processor, "hfGain", 0.8f);
    history.undo();
    // The undo just before leaves a redo on offer, so clear() has something to remove.
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

} // namespace
