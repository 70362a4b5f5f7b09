#pragma once

#include <vector>

namespace qmtest
{
// A bare X server (Xvfb without a window manager) lacks the window manager's atoms, which the
// framework only looks up: a window put on the desktop then sends requests naming atom 0, and the
// server's error ends the process. These make them, and keep a connection open so that the
// server keeps them. Every test binary's main calls them; nothing when there is no display.
void makeWindowManagerAtoms();
void releaseWindowManagerAtoms();

// The display's pixels in a screen rectangle, as 0xAARRGGBB rows from the top, whatever windows
// (of this process or a plug-in's) show there; false without a display or off the screen.
bool grabScreen(int x, int y, int width, int height, std::vector<unsigned>& pixels);
// The same from a window, in its pixels, read from the innermost window inside it that holds the
// whole area (a plug-in's embedded one): a window of another depth reads black through another.
bool grabWindow(unsigned long window, int x, int y, int width, int height,
                std::vector<unsigned>& pixels);
} // namespace qmtest
