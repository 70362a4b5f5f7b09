#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qelmora::hw
{

// Normalised values of every host parameter (bypass included) in host order, plus the preset tag.
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    // Exact float comparison: a NaN never equals anything, so a damaged snapshot is never skipped.
    bool operator==(const Snapshot& other) const;
    bool operator!=(const Snapshot& other) const { return !(*this == other); }
};

// Undo and redo of control changes as whole-parameter snapshots, taken when a gesture starts.
//
// Threads: checkpoints come only from the message thread. The stacks may also be cleared or
// exchanged by a host thread restoring its state, so every touch of them holds the lock (the
// processor's compare lock once bound). Parameters are never set while that lock is held: a
// parameter calls its listeners under its own lock, and our gesture listener takes this one.
class UndoHistory : private juce::AudioProcessorParameter::Listener
{
public:
    struct Stacks
    {
        std::vector<Snapshot> undo; // oldest first
        std::vector<Snapshot> redo; // next to redo last
        Snapshot last;              // state last recorded or reached
    };

    UndoHistory(juce::AudioProcessor& processor, int limit);
    ~UndoHistory() override;

    // Shares the owner's lock, so that one lock orders all non-parameter state. Construction only.
    void useLock(const juce::CriticalSection& ownerLock) { lock = &ownerLock; }

    Snapshot capture() const;
    void checkpoint();
    void undo();
    void redo();
    int firstDifferentFromNow() const;
    void dropStaleFuture();
    void apply(const Snapshot& snapshot);
    void clear();

    // What the editor shows on its undo and redo keys.
    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const;

    // A/B compare keeps one Stacks per slot: the slot being left takes these, the other's come in.
    void exchangeStacks(Stacks& other);
    Stacks copyStacks() const;
    int getLimit() const { return limit; }

    // Raised around bulk changes so that their gestures take no checkpoints.
    class ScopedSuspend
    {
    public:
        explicit ScopedSuspend(UndoHistory& h) : history(h) { ++history.suspendCount; }
        ~ScopedSuspend() { --history.suspendCount; }

    private:
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE(ScopedSuspend)
    };

    std::function<juce::String()> getTag;
    std::function<void(const juce::String&)> setTag;

    std::atomic<int> suspendCount{0};

private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int index, bool gestureIsStarting) override;

    void dropStaleFutureLocked();
    int firstDifferentLocked(const Snapshot& now) const;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::atomic<bool> applying{false};
    juce::CriticalSection ownLock;
    const juce::CriticalSection* lock = &ownLock;
    Stacks stacks;
    const int limit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UndoHistory)
};

} // namespace qelmora::hw
