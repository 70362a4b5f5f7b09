#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace qelmora::hw
{
// Runs work at once on the message thread (or when there is none yet, as in a host that restores
// before its loop runs); from any other thread it is posted there. A posted call is dropped when
// the owner of `alive` has gone by the time it runs.
template <typename Work>
void runOnMessageThread(const std::shared_ptr<bool>& alive, Work&& work)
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
