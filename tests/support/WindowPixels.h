#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qmtest
{
// What a desktop window shows now, read back from the system: unlike a snapshot of its component,
// only what the window has painted so far. Windows only; elsewhere an invalid image.
juce::Image windowPixels(juce::ComponentPeer& peer);
juce::Image windowPixels(void* nativeWindow);

// The first window inside a native window (a plug-in's, in a host's editor window), or null.
void* firstChildWindow(void* nativeWindow);

// Pixels of two images of one size inside an area whose colours differ by more than a little.
int countDifferentPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);
} // namespace qmtest
