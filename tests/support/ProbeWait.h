#pragma once

#include <juce_core/juce_core.h>

namespace qmtest
{
// Waits for a probe's finished result and takes it; false when none came within the time.
template <typename Probe, typename Result>
bool takeWithin(Probe& probe, Result& out, int milliseconds = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (!probe.isWorking() && probe.take(out))
            return true;
        juce::Thread::sleep(2);
    }
    return false;
}
} // namespace qmtest
