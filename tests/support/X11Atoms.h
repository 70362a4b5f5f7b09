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

// The display's pixels in a screen rectangle, as 0xAARRGGBB rows from the top, read from the
// innermost shown window over the rectangle that shows more than one colour (a plug-in's
// embedded one, of this process or another's): a window of another depth than its parent's reads
// black through it. False without a display.
bool grabScreen(int x, int y, int width, int height, std::vector<unsigned>& pixels);
} // namespace qmtest
