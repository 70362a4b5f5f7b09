#pragma once

namespace qelmora::hw
{
// Writes the size hints (WM_NORMAL_HINTS) of an X window: one size, in the server's pixels, as its
// smallest, largest and natural size. Through a connection of its own to the default display, made
// once; the library is loaded when first needed, as the framework loads it. False where there is no
// X server or library, and on other systems.
bool writeX11SizeHints(unsigned long window, int width, int height);
} // namespace qelmora::hw
