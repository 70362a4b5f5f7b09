#pragma once

namespace qmtest
{
// A bare X server (Xvfb without a window manager) lacks the window manager's atoms, which the
// framework only looks up: a window put on the desktop then sends requests naming atom 0, and the
// server's error ends the process. These make them, and keep a connection open so that the
// server keeps them. Every test binary's main calls them; nothing when there is no display.
void makeWindowManagerAtoms();
void releaseWindowManagerAtoms();
} // namespace qmtest
