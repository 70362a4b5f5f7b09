#pragma once

namespace qmhost
{
// A bare X server (Xvfb without a window manager) lacks the window manager's atoms, which the
// framework only looks up: it then sends requests naming atom 0, and the server's error ends the
// process. These make them, and keep a connection open so that the server keeps them.
void makeWindowManagerAtoms();
void releaseWindowManagerAtoms();
} // namespace qmhost
