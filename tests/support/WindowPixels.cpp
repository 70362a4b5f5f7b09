/*
 * Copies a native window's client area into a juce::Image by way of a GDI bitmap, and counts the
 * pixels in which two images differ. The ComponentPeer overload passes its native handle to the
 * void* overload, which does the copying on Windows and gives a null image elsewhere, so a caller
 * has to test isValid() before it compares. The comparison uses JUCE alone and works the same on
 * each platform.
 */
#include "tests/support/WindowPixels.h"

#include <cstdlib>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace qmtest
{

#if JUCE_WINDOWS
void* firstChildWindow(void* nativeWindow)
{
    return nativeWindow != nullptr ? GetWindow(static_cast<HWND>(nativeWindow), GW_CHILD) : nullptr;
}

juce::Image windowPixels(void* nativeWindow)
{
    auto* hwnd = static_cast<HWND>(nativeWindow);
    RECT client{};
    if (hwnd == nullptr || !GetClientRect(hwnd, &client))
        return {};
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    auto* windowDc = GetDC(hwnd);
    auto* memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    auto* dib = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;
    if (dib != nullptr && bits != nullptr)
    {
        // A bitmap can be drawn on only while it is selected into a DC, and has to be deselected
        // before it is deleted; the previous object is kept so it can be put back.
        auto* old = SelectObject(memoryDc, dib);
        if (BitBlt(memoryDc, 0, 0, w, h, windowDc, 0, 0, SRCCOPY))
        {
            // GDI may batch its calls: without the flush, bits could be read before the blit has
            // landed there.
            GdiFlush();
            image = juce::Image(juce::Image::RGB, w, h, false);
            const auto* row = static_cast<const juce::uint8*>(bits);
            // Rows of 32-bit pixels need no padding, so one row is exactly 4 * w bytes. Each pixel
            // lies in memory as blue, green, red and an unused byte, hence the offsets 2, 1, 0 for
            // a Colour.
            for (int y = 0; y < h; ++y, row += 4 * w)
                for (int x = 0; x < w; ++x)
                    image.setPixelAt(x, y,
                                     juce::Colour(row[4 * x + 2], row[4 * x + 1], row[4 * x]));
        }
        SelectObject(memoryDc, old);
        DeleteObject(dib);
    }
    DeleteDC(memoryDc);
    ReleaseDC(hwnd, windowDc);
    return image;
}
#else
void* firstChildWindow(void*)
{
    return nullptr;
}

juce::Image windowPixels(void*)
{
    return {};
}
#endif

juce::Image windowPixels(juce::ComponentPeer& peer)
{
    return windowPixels(peer.getNativeHandle());
}

int countDifferentPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Rounding of gradients and text may differ by a step or two between two renderings.
    constexpr int tolerance = 24;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            // The three channels share one tolerance: a difference of 8 in each adds up to 24 and
            // still passes, one step more counts.
            const int d = std::abs(p.getRed() - q.getRed()) +
                          std::abs(p.getGreen() - q.getGreen()) +
                          std::abs(p.getBlue() - q.getBlue());
            if (d > tolerance)
                ++count;
        }
    return count;
}

} // namespace qmtest
