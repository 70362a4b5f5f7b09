// Kept apart from the framework's headers: Xlib's macros clash with its names.

#include "tests/support/X11Atoms.h"

#if defined(__linux__)
#include <X11/Xlib.h>

#include <cstdlib>

namespace qmtest
{
namespace
{
Display* keeper = nullptr;
}

void makeWindowManagerAtoms()
{
    if (keeper != nullptr || std::getenv("DISPLAY") == nullptr)
        return;
    keeper = XOpenDisplay(nullptr);
    if (keeper == nullptr)
        return;
    // The names the framework only looks up, which a window manager would have made.
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_TAKE_FOCUS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_PING",
                           "WM_CHANGE_STATE",
                           "WM_STATE",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_FRAME_EXTENTS",
                           "_NET_WORKAREA",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_ALLOWED_ACTIONS",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_WM_WINDOW_TYPE_NORMAL"};
    for (const auto* name : names)
        XInternAtom(keeper, name, False);
    XSync(keeper, False);
}

void releaseWindowManagerAtoms()
{
    if (keeper != nullptr)
        XCloseDisplay(keeper);
    keeper = nullptr;
}
} // namespace qmtest
#else
namespace qmtest
{
void makeWindowManagerAtoms() {}
void releaseWindowManagerAtoms() {}
} // namespace qmtest
#endif

#if defined(__linux__)
#include <X11/Xutil.h>

namespace
{
bool grab(unsigned long window, int x, int y, int width, int height, std::vector<unsigned>& pixels)
{
    if (width <= 0 || height <= 0 || std::getenv("DISPLAY") == nullptr)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XSync(display, False);
    Window from = window != 0 ? window : DefaultRootWindow(display);
    // Down to the innermost shown window that holds the whole area: a window inside another of
    // another depth (a plug-in's, embedded in the host's) reads as black through its parent.
    for (bool deeper = window != 0; deeper;)
    {
        deeper = false;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, from, &root, &parent, &children, &count) == 0)
            break;
        for (unsigned i = count; i-- > 0 && !deeper;)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable)
                continue;
            if (x >= a.x && y >= a.y && x + width <= a.x + a.width && y + height <= a.y + a.height)
            {
                from = children[i];
                x -= a.x;
                y -= a.y;
                deeper = true;
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    XImage* image = XGetImage(display, from, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                pixels[static_cast<size_t>(row) * static_cast<size_t>(width) +
                       static_cast<size_t>(col)] =
                    0xff000000u | static_cast<unsigned>(XGetPixel(image, col, row) & 0xffffffu);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}
} // namespace

bool qmtest::grabScreen(int x, int y, int width, int height, std::vector<unsigned>& pixels)
{
    return grab(0, x, y, width, height, pixels);
}

bool qmtest::grabWindow(unsigned long window, int x, int y, int width, int height,
                        std::vector<unsigned>& pixels)
{
    return window != 0 && grab(window, x, y, width, height, pixels);
}
#else
bool qmtest::grabWindow(unsigned long, int, int, int, int, std::vector<unsigned>&)
{
    return false;
}

bool qmtest::grabScreen(int, int, int, int, std::vector<unsigned>&)
{
    return false;
}
#endif
