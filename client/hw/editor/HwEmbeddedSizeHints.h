#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qelmora::hw
{
// The size hints of the window an LV2 host embeds, written after every resize of that window.
//
// A host that wraps the plug-in's X window in a GTK widget sizes the widget by the window's size
// hints; without them it takes the size the plug-in asked for last as the smallest, and then
// resizes the window to the room the host's window keeps, which never shrinks by itself: a
// smaller size chosen in the editor was undone at once. The framework writes the hints on every
// resize, but without a smallest or largest size. Written here after it: the current size as the
// smallest, largest and natural one, so that the host's widget keeps the size the editor chose,
// larger or smaller. Sizes come from the editor (its menu and its corner), not from the host's
// window frame.
//
// Message thread only. Watches the top-level component the editor sits in, and lets go of it
// when it goes or the editor moves elsewhere.
class EmbeddedSizeHints : private juce::ComponentListener
{
public:
    explicit EmbeddedSizeHints(juce::Component& editorToWatch) : editor(editorToWatch) {}
    ~EmbeddedSizeHints() override;

    // From the editor's parentHierarchyChanged: finds the window the editor is embedded in now.
    void attach();

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component&) override;
    void detach();
    void write();

    juce::Component& editor;
    juce::Component* top = nullptr;
};
} // namespace qelmora::hw
