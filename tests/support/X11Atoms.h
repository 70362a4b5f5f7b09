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

// The pixels of a window in a rectangle of it, as 0xAARRGGBB rows from the top, read from the
// innermost shown window inside it that holds the whole rectangle (a plug-in's embedded one, of
// this process or another's): a window of another depth reads black through its parent. False
// without a display.
bool grabWindow(unsigned long window, int x, int y, int width, int height,
                std::vector<unsigned>& pixels);
} // namespace qmtest
