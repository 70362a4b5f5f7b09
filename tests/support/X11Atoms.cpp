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
