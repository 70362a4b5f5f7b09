/*
 * Records whole snapshots of the parameters and moves between them along an undo and a redo stack.
 * A checkpoint stores the state before a change; undo and redo move the present state to the
 * opposite stack, release the lock, apply the target and then record what was reached in
 * stacks.last. A later state that differs from stacks.last means the controls were moved since,
 * and the redo stack is then dropped.
 */
#include "client/hw/state/HwUndoHistory.h"
#include "client/hw/support/HwMessageThread.h"

#include <cmath>

namespace qelmora::hw
{

bool Snapshot::operator==(const Snapshot& other) const
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!(values[i] == other.values[i]))
            return false;
    return true;
}

UndoHistory::UndoHistory(juce::AudioProcessor& processor, int limitIn,
                         const juce::CriticalSection& stateLock)
    : parameters(processor.getParameters()), lock(stateLock), limit(juce::jmax(1, limitIn))
{
}

UndoHistory::~UndoHistory()
{
    lifetime->end();
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve(static_cast<size_t>(parameters.size()));
    for (auto* p : parameters)
        s.values.push_back(p->getValue());
    if (getTag)
        s.tag = getTag();
    return s;
}

// Repeats are not stacked: a second checkpoint in the same state only refreshes last. Redo
// survives here while nothing has moved; the change that follows makes it stale, and the next
// checkpoint or undo clears it. At a limit of 3, a fourth entry pushes the oldest out.
void UndoHistory::checkpoint()
{
    const juce::ScopedLock sl(lock);
    dropStaleFutureLocked();
    auto now = capture();
    if (stacks.undo.empty() || stacks.undo.back() != now)
    {
        stacks.undo.push_back(now);
        if (static_cast<int>(stacks.undo.size()) > limit)
            stacks.undo.erase(stacks.undo.begin());
    }
    stacks.last = std::move(now);
}

void UndoHistory::checkpointIfUser()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        checkpoint();
}

void UndoHistory::undo()
{
    runOnMessageThread(lifetime, [this] { undoNow(); });
}

void UndoHistory::redo()
{
    runOnMessageThread(lifetime, [this] { redoNow(); });
}

void UndoHistory::apply(const Snapshot& snapshot)
{
    runOnMessageThread(lifetime, [this, snapshot] { applyNow(snapshot); });
}

void UndoHistory::undoNow()
{
    Snapshot target;
    {
        const juce::ScopedLock sl(lock);
        dropStaleFutureLocked();
        auto now = capture();
        // Entries equal to the present state would undo nothing visible, so they are passed over.
        // With A and B stacked and B current, the index is 0: B goes to redo, A is applied and the
        // undo stack ends empty.
        const int i = firstDifferentLocked(now);
        if (i < 0)
            return;
        stacks.redo.push_back(std::move(now));
        target = stacks.undo[static_cast<size_t>(i)];
        stacks.undo.resize(static_cast<size_t>(i));
    }

    applyNow(target);

    const juce::ScopedLock sl(lock);
    // Read back instead of copied from target, because a parameter may settle on a value other
    // than the one sent; last would then not match and redo would be lost.
    stacks.last = capture();
}

void UndoHistory::redoNow()
{
    Snapshot target;
    {
        const juce::ScopedLock sl(lock);
        dropStaleFutureLocked();
        if (stacks.redo.empty())
            return;
        stacks.undo.push_back(capture());
        target = std::move(stacks.redo.back());
        stacks.redo.pop_back();
    }

    applyNow(target);

    const juce::ScopedLock sl(lock);
    stacks.last = capture();
}

int UndoHistory::firstDifferentFromNow() const
{
    const juce::ScopedLock sl(lock);
    return firstDifferentLocked(capture());
}

int UndoHistory::firstDifferentLocked(const Snapshot& now) const
{
    for (int i = static_cast<int>(stacks.undo.size()); --i >= 0;)
        if (stacks.undo[static_cast<size_t>(i)] != now)
            return i;
    return -1;
}

void UndoHistory::dropStaleFuture()
{
    const juce::ScopedLock sl(lock);
    dropStaleFutureLocked();
}

void UndoHistory::dropStaleFutureLocked()
{
    if (!stacks.redo.empty() && capture() != stacks.last)
        stacks.redo.clear();
}

bool UndoHistory::canRedo() const
{
    const juce::ScopedLock sl(lock);
    return !stacks.redo.empty() && capture() == stacks.last;
}

void UndoHistory::applyNow(const Snapshot& snapshot)
{
    // Reached only through runOnMessageThread: the applying count and the gestures belong there.
    jassert(juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
            juce::MessageManager::existsAndIsCurrentThread());
    // While the count is above zero gestureStarting takes no checkpoint; the destructor lowers it
    // on every way out.
    struct Applying
    {
        std::atomic<int>& count;
        explicit Applying(std::atomic<int>& c) : count(c) { ++count; }
        ~Applying() { --count; }
    } const scope{applying};

    // A snapshot may hold more or fewer values than there are parameters; the surplus on either
    // side is left alone.
    const auto count = juce::jmin(static_cast<size_t>(parameters.size()), snapshot.values.size());
    for (size_t i = 0; i < count; ++i)
    {
        auto* p = parameters[static_cast<int>(i)];
        const float raw = snapshot.values[i];
        if (!std::isfinite(raw))
            continue; // never hand a parameter a value it cannot hold
        const float value = juce::jlimit(0.0f, 1.0f, raw);
        if (p->getValue() != value)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost(value);
            p->endChangeGesture();
        }
    }

    if (setTag)
        setTag(snapshot.tag);
}

void UndoHistory::clear()
{
    const juce::ScopedLock sl(lock);
    stacks = Stacks();
}

void UndoHistory::exchangeStacks(Stacks& other)
{
    const juce::ScopedLock sl(lock);
    std::swap(stacks, other);
}

UndoHistory::Stacks UndoHistory::copyStacks() const
{
    const juce::ScopedLock sl(lock);
    return stacks;
}

void UndoHistory::gestureStarting()
{
    // Gestures begun on host threads are not the user's and are not recorded.
    if (juce::MessageManager::existsAndIsCurrentThread() && applying.load() == 0 &&
        suspendCount.load() == 0)
        checkpoint();
}

void UndoHistory::beginGesture(juce::AudioProcessorParameter& parameter)
{
    // The checkpoint comes first so that it holds the values from before the gesture.
    gestureStarting();
    parameter.beginChangeGesture();
}

} // namespace qelmora::hw
