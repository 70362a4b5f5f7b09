#pragma once

#include <juce_graphics/juce_graphics.h>

#include "client/hw/look/HwTheme.h"

#include <vector>

namespace qelmora::hw
{

// Where everything goes in the editor's base coordinates: pure functions of the panel's size in
// millimetres, the art's size in pixels, its brand zones, the size tokens and the display unit's
// height. The editor keeps one and updates the few fields that change (base size, the displays'
// open state); the tests drive it directly.
//
// The panel shape decides the arrangement: a tall unit stands in a tray beside the displays, a
// small one sits on a shelf above them, a rack unit spans the width (its ears cut off when no
// brand art sits on them), anything else fills the width at its art's aspect.
struct EditorGeometry
{
    enum Shape : int
    {
        other = 0,
        small = 1,
        rack = 2,
        tall = 3
    };

    // Fixed outer column height of a tall unit, and the window height it always has.
    static constexpr float tallHeight = 760.0f;
    // Rack ears of 19-inch panels, each side.
    static constexpr float rackEarMm = 17.0f;
    // A rack faceplate is at least this many base units high.
    static constexpr float minRackHeight = 132.0f;
    // A small panel's column: it may grow to this height but no more than this magnification.
    static constexpr float smallColumnHeight = 920.0f;
    static constexpr float smallMaxMagnification = 3.6f;
    // Room around a faceplate inside its tray (a shelf: above and below; a slot: rails and sides).
    static constexpr float shelfMargin = 14.0f;
    static constexpr float slotRail = 40.0f;
    static constexpr float slotSide = 20.0f;
    static constexpr float gapTrayDisplay = 16.0f;

    float panelW = 0.0f, panelH = 0.0f; // millimetres
    float artW = 0.0f, artH = 0.0f;     // art pixels
    std::vector<juce::Rectangle<float>> brandZones;
    EditorSizes sizes;
    float displayHeight = 0.0f; // the display unit's preferred height, open or not
    bool displayOpenApplied = true;
    int baseW = 800, baseH = 400;

    int shape() const;
    float aspect() const; // art height / width, 0.3 without art
    float earCrop() const;
    float top() const { return sizes.menuBarHeight + sizes.gapBarUnit; }
    float avail() const { return static_cast<float>(baseW) - 2.0f * sizes.sideMargin; }

    juce::Rectangle<float> trayArea() const;
    juce::Rectangle<float> unitArea() const;
    juce::Rectangle<float> displayArea() const;
    float faceHeight() const;
    int baseHeightFor(bool open) const;
    // The base width before anything is laid out: the window width, widened for a rack strip.
    int initialBaseW() const;

    // Integer bounds of the parts, as the editor sets them.
    struct FaceBounds
    {
        bool clipped = false;      // the faceplate sits inside the ear clip
        juce::Rectangle<int> clip; // the clip, in base coordinates
        juce::Rectangle<int> face; // the faceplate, in the clip's or in base coordinates
    };
    juce::Rectangle<int> menuBarBounds() const;
    juce::Rectangle<int> trayBounds() const;
    FaceBounds faceBounds() const;
    juce::Rectangle<int> displayBounds() const;
    juce::Rectangle<int> infoBarBounds() const;
    juce::Rectangle<int> minimumSize() const;
    juce::Rectangle<int> maximumSize() const;

    // The base size at scale k, each side brought to the nearest integer.
    juce::Rectangle<int> sizeAt(double k) const;
    // Whether the size at scale k fits into an area of that size; an empty area has no limit.
    bool fitsWithin(double k, juce::Rectangle<int> area) const;
    // The largest size up to the maximum that fits into the area, at the base aspect ratio; never
    // below the base size, which is always allowed.
    juce::Rectangle<int> maximumSizeWithin(juce::Rectangle<int> area) const;

    // Nearest integer, halves to even.
    static int nearest(double x);
    static juce::Rectangle<int> nearest(juce::Rectangle<float> r);

private:
    float columnHeight() const;
    float trayWidth() const;
    float trayX() const;
};

} // namespace qelmora::hw
