#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qelmora::hw
{

// Windows holds a window's repaints until its display reports a vertical blank. Where no blank
// ever arrives (Wine, virtual machines and remote sessions without a display adapter) the window
// would keep its first image for good: after a few ticks without a blank, the tick has the
// window paint what it holds itself. Where blanks arrive, and on other systems, it does nothing.
//
// Message thread only.
class RepaintFallback
{
public:
    explicit RepaintFallback(juce::Component& window);

    // Call as the last step of a tick: painting reads the window's messages, which may run other
    // work of the message thread.
    void tick();

    // At 30 Hz a display of 24 Hz or more gives a blank within every two ticks.
    static constexpr int patienceTicks = 3;

private:
    // Used on Windows only.
    [[maybe_unused]] juce::Component& window;
    [[maybe_unused]] int ticksWithoutBlank = 0;
    juce::VBlankAttachment blanks;

    JUCE_DECLARE_NON_COPYABLE(RepaintFallback)
};

} // namespace qelmora::hw
