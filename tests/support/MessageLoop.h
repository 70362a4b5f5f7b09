#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <initializer_list>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace qmtest
{
// Runs the message loop for a while, as a host's would between blocks.
inline void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Controller messages {channel, controller, value}, one per sample position.
inline juce::MidiBuffer controllers(std::initializer_list<std::array<int, 3>> messages)
{
    juce::MidiBuffer buffer;
    int time = 0;
    for (const auto& [channel, cc, value] : messages)
        buffer.addEvent(juce::MidiMessage::controllerEvent(channel, cc, value), time++);
    return buffer;
}
} // namespace qmtest
