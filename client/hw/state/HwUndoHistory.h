#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/support/HwMessageThread.h"

#include <atomic>
#include <functional>
#include <memory>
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

// Undo and redo of control changes as whole-parameter snapshots, taken when the editor starts a
// gesture (beginGesture).
//
// Threads: checkpoints come only from the message thread. The stacks may also be cleared or
// exchanged by a host thread restoring its state, so every touch of them holds the lock (the
// processor's state lock). Parameters are never set while that lock is held. The history listens
// to no parameter: a host's value changes arrive on its audio thread, which must find no
// listener of ours there.
class UndoHistory
{
public:
    struct Stacks
    {
        std::vector<Snapshot> undo; // oldest first
        std::vector<Snapshot> redo; // next to redo last
        Snapshot last;              // state last recorded or reached
    };

    // Shares the owner's state lock, so that one lock orders all non-parameter state; the lock
    // must outlive the history.
    UndoHistory(juce::AudioProcessor& processor, int limit, const juce::CriticalSection& stateLock);
    ~UndoHistory();

    Snapshot capture() const;
    void checkpoint();
    // How the editor opens a change gesture on a parameter: a checkpoint first, unless on a host
    // thread, inside a bulk change or while a snapshot is applied; then the host's gesture.
    void beginGesture(juce::AudioProcessorParameter& parameter);
    // The checkpoint of beginGesture alone, for code that opens the host's gestures itself.
    void gestureStarting();
    // Undo, redo and apply belong to the message thread. Called from any other thread they are
    // posted there and return at once (dropped if the history is gone by then).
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

    // A bulk change as one undo step: a checkpoint first, then no checkpoints from the change's
    // own gestures until the scope ends. On a host thread no checkpoint is taken (the change is
    // not the user's), but the gestures are still kept out of the history.
    class ScopedStep
    {
    public:
        explicit ScopedStep(UndoHistory& h) : history(h)
        {
            history.checkpointIfUser();
            ++history.suspendCount;
        }
        ~ScopedStep() { --history.suspendCount; }

    private:
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE(ScopedStep)
    };

    std::function<juce::String()> getTag;
    std::function<void(const juce::String&)> setTag;

    std::atomic<int> suspendCount{0};

private:
    void dropStaleFutureLocked();
    int firstDifferentLocked(const Snapshot& now) const;
    void checkpointIfUser();
    void undoNow();
    void redoNow();
    void applyNow(const Snapshot& snapshot);

    juce::Array<juce::AudioProcessorParameter*> parameters;
    // How many applies are running. A count, not a flag: a flag saved and restored by two
    // overlapping applies can be left set, and then no gesture would ever be recorded again.
    std::atomic<int> applying{0};
    const juce::CriticalSection& lock;
    Stacks stacks;
    const int limit;
    std::shared_ptr<Lifetime> lifetime =
        std::make_shared<Lifetime>(); // of calls posted to the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UndoHistory)
};

} // namespace qelmora::hw
