// Kept apart from the framework's headers: the X11 headers define macros that clash with them.

#include "client/hw/editor/HwX11SizeHints.h"

#if defined(__linux__) || defined(__FreeBSD__)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace qelmora::hw
{
namespace
{
struct X11
{
    using OpenDisplay = Display* (*)(const char*);
    using SetHints = void (*)(Display*, Window, XSizeHints*);
    using Flush = int (*)(Display*);
    using CloseDisplay = int (*)(Display*);

    X11()
    {
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
        setHints = reinterpret_cast<SetHints>(dlsym(library, "XSetWMNormalHints"));
        flush = reinterpret_cast<Flush>(dlsym(library, "XFlush"));
        close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
        if (open != nullptr && setHints != nullptr && flush != nullptr && close != nullptr)
            display = open(nullptr);
    }

    // When the plug-in is unloaded, or the process ends.
    ~X11()
    {
        if (display != nullptr)
            close(display);
        if (library != nullptr)
            dlclose(library);
    }

    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;

    void* library = nullptr;
    Display* display = nullptr;
    SetHints setHints = nullptr;
    Flush flush = nullptr;
    CloseDisplay close = nullptr;
};
} // namespace

bool writeX11SizeHints(unsigned long window, int width, int height)
{
    // One connection while the plug-in is loaded: hints are written on every resize.
    static X11 x11;
    if (x11.display == nullptr || window == 0)
        return false;
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PBaseSize;
    hints.min_width = hints.max_width = hints.base_width = width;
    hints.min_height = hints.max_height = hints.base_height = height;
    x11.setHints(x11.display, static_cast<Window>(window), &hints);
    x11.flush(x11.display);
    return true;
}
} // namespace qelmora::hw
#else
namespace qelmora::hw
{
bool writeX11SizeHints(unsigned long, int, int)
{
    return false;
}
} // namespace qelmora::hw
#endif
