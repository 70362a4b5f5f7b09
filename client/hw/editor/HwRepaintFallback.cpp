#include "client/hw/editor/HwRepaintFallback.h"

namespace qelmora::hw
{

#if JUCE_WINDOWS
RepaintFallback::RepaintFallback(juce::Component& w)
    : window(w), blanks(&w, [this] { ticksWithoutBlank = 0; })
{
}

void RepaintFallback::tick()
{
    if (ticksWithoutBlank < patienceTicks && ++ticksWithoutBlank < patienceTicks)
        return;
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}
#else
RepaintFallback::RepaintFallback(juce::Component& w) : window(w) {}

void RepaintFallback::tick() {}
#endif

} // namespace qelmora::hw
