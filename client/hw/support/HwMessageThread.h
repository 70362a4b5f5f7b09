#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <utility>

namespace qelmora::hw
{
// The owner's side of work it hands to the message thread. Hosts may destroy a plug-in on a
// thread of their own while the message thread runs, so the owner ends its lifetime first thing
// in its destructor: end() waits for a handed-over call that is running to finish, and calls
// that come later do nothing.
class Lifetime
{
public:
    void end()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        alive = false;
    }

    template <typename Work> void runIfAlive(Work& work)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (alive)
            work();
    }

private:
    std::mutex mutex;
    bool alive = true;
};

// Runs work at once on the message thread (or when there is none yet, as in a host that restores
// before its loop runs); from any other thread it is posted there, and dropped when the owner's
// lifetime has ended by the time it runs.
template <typename Work>
void runOnMessageThread(const std::shared_ptr<Lifetime>& lifetime, Work&& work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync(
        [weak = std::weak_ptr<Lifetime>(lifetime), w = std::forward<Work>(work)]() mutable
        {
            if (auto owner = weak.lock())
                owner->runIfAlive(w);
        });
}

// The same with a flag that its owner drops with itself, for owners that only the message thread
// destroys: a call already running when the owner goes is not waited for.
template <typename Work> void runOnMessageThread(const std::shared_ptr<bool>& alive, Work&& work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync(
        [weak = std::weak_ptr<bool>(alive), w = std::forward<Work>(work)]() mutable
        {
            if (weak.lock() != nullptr)
                w();
        });
}
} // namespace qelmora::hw
