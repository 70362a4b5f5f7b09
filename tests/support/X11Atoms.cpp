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
