#include "client/hw/editor/HwEmbeddedSizeHints.h"

#include "client/hw/editor/HwX11SizeHints.h"

namespace qelmora::hw
{

EmbeddedSizeHints::~EmbeddedSizeHints()
{
    detach();
}

void EmbeddedSizeHints::attach()
{
    auto* now = editor.getTopLevelComponent();
    if (now == &editor)
        now = nullptr; // a window of its own: the window manager's business
    if (now != top)
    {
        detach();
        top = now;
        if (top != nullptr)
            top->addComponentListener(this);
    }
    write(); // also once the window is on the screen
}

void EmbeddedSizeHints::detach()
{
    if (top != nullptr)
        top->removeComponentListener(this);
    top = nullptr;
}

void EmbeddedSizeHints::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // After the framework's own hints, which it writes before telling its listeners.
    if (wasResized)
        write();
}

void EmbeddedSizeHints::componentBeingDeleted(juce::Component&)
{
    detach();
}

void EmbeddedSizeHints::write()
{
    if (top == nullptr || editor.getWidth() <= 0 || top->getWidth() <= 0)
        return;
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return;
    // In the server's pixels: the display's scale on top of any the host asked for.
    const auto scale = peer->getPlatformScaleFactor();
    const auto w = juce::roundToInt(top->getWidth() * scale);
    const auto h = juce::roundToInt(top->getHeight() * scale);
    const auto window = reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle());
    writeX11SizeHints(static_cast<unsigned long>(window), w, h);
}

} // namespace qelmora::hw
