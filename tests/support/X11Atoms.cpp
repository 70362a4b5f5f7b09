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
    const char* names[] = {
#define QM_WM_ATOM(name) #name,
#include "tests/support/WindowManagerAtoms.def"
#undef QM_WM_ATOM
    };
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

#include <algorithm>

namespace
{
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The shown output windows at or inside a window that overlap the area, innermost first, each
// with the area in its own pixels.
struct Candidate
{
    Window window;
    int x, y;
};

void collect(Display* display, Window window, int x, int y, int width, int height,
             std::vector<Candidate>& out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = count; i-- > 0;) // topmost first
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable ||
                a.c_class != InputOutput)
                continue;
            // Overlapping is enough: an embedded window may come out a pixel short of its host.
            if (x < a.x + a.width && y < a.y + a.height && x + width > a.x && y + height > a.y)
                collect(display, children[i], x - a.x, y - a.y, width, height, out);
        }
        if (children != nullptr)
            XFree(children);
    }
    out.push_back({window, x, y});
}

// The area as a window shows it; what lies outside the window reads black.
bool read(Display* display, const Candidate& c, int width, int height,
          std::vector<unsigned>& pixels)
{
    XWindowAttributes a;
    if (XGetWindowAttributes(display, c.window, &a) == 0)
        return false;
    const int left = std::max(c.x, 0), top = std::max(c.y, 0);
    const int right = std::min(c.x + width, a.width), bottom = std::min(c.y + height, a.height);
    if (right <= left || bottom <= top)
        return false;
    XImage* image = XGetImage(display, c.window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xff000000u);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            pixels[static_cast<size_t>(y - c.y) * static_cast<size_t>(width) +
                   static_cast<size_t>(x - c.x)] =
                0xff000000u |
                static_cast<unsigned>(XGetPixel(image, x - left, y - top) & 0xffffffu);
    XDestroyImage(image);
    return true;
}

bool grab(unsigned long window, int x, int y, int width, int height, std::vector<unsigned>& pixels)
{
    if (width <= 0 || height <= 0 || std::getenv("DISPLAY") == nullptr)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const auto previous = XSetErrorHandler(ignoreErrors);
    XSync(display, False);
    // A window inside another of another depth (a plug-in's, embedded in the host's) reads black
    // through its parent, and an empty container may lie over it: the innermost window that
    // shows anything but one colour is the one drawn on.
    std::vector<Candidate> candidates;
    collect(display, window != 0 ? window : DefaultRootWindow(display), x, y, width, height,
            candidates);
    bool any = false;
    for (const auto& c : candidates)
    {
        if (!read(display, c, width, height, pixels))
            continue;
        any = true;
        const auto first = pixels.front();
        if (std::any_of(pixels.begin(), pixels.end(), [first](unsigned p) { return p != first; }))
            break;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return any;
}
} // namespace

bool qmtest::grabScreen(int x, int y, int width, int height, std::vector<unsigned>& pixels)
{
    return grab(0, x, y, width, height, pixels);
}
#else
bool qmtest::grabScreen(int, int, int, int, std::vector<unsigned>&)
{
    return false;
}
#endif
