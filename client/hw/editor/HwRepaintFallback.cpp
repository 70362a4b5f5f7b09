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
    // A layered window (one whose component is not opaque) would be painted whole by every such
    // call; the plug-in wrappers' windows are opaque, so those are left to the framework.
    if (auto* peer = window.getPeer(); peer != nullptr && peer->getComponent().isOpaque())
        peer->performAnyPendingRepaintsNow();
}
#else
RepaintFallback::RepaintFallback(juce::Component& w) : window(w) {}

void RepaintFallback::tick() {}
#endif

} // namespace qelmora::hw
