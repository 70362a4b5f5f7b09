/*
 * Derives every rectangle afresh from the struct's fields and caches nothing. The result of
 * shape() picks the branch in trayArea, unitArea, faceHeight and displayArea, which build on one
 * another in float; the Bounds functions round only their results. The fields must be filled in
 * order: initialBaseW needs neither base size, baseHeightFor needs baseW through avail(), and
 * infoBarBounds and the size functions need baseH as well.
 */
#include "client/hw/editor/HwEditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr float fallbackAspect = 0.3f;
constexpr float fallbackTallAspect = 3.5f;
constexpr float fallbackRackRatio = 0.1f;
constexpr float tallRatio = 1.2f; // width over height below this is tall
constexpr float smallWidthMm = 300.0f;
constexpr float rackHeightMm = 60.0f;
constexpr float fullRackWidthMm = 470.0f; // wide enough to have ears
constexpr double minScale = 0.75;
constexpr double maxScale = 2.0;
} // namespace

int EditorGeometry::nearest(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

// Position and size are rounded separately, so the right edge can differ by one from the rounded
// float edge: x 0.4 with width 10.4 ends at 10, not 11.
juce::Rectangle<int> EditorGeometry::nearest(juce::Rectangle<float> r)
{
    return {nearest(r.getX()), nearest(r.getY()), nearest(r.getWidth()), nearest(r.getHeight())};
}

// The order of the tests decides overlaps. A 100 x 100 mm panel is tall before its width is looked
// at, and a 250 x 50 mm panel is small although it is also low enough for a rack.
int EditorGeometry::shape() const
{
    if (panelW <= 0.0f || panelH <= 0.0f)
        return other;
    if (panelW / panelH < tallRatio)
        return tall;
    if (panelW < smallWidthMm)
        return small;
    if (panelH < rackHeightMm)
        return rack;
    return other;
}

float EditorGeometry::aspect() const
{
    return artW > 0.0f ? artH / artW : fallbackAspect;
}

float EditorGeometry::earCrop() const
{
    const auto W = panelW, H = panelH;
    // Amounts to the rack shape plus a width above 470 mm and known art; narrower rack panels keep
    // their full width.
    if (!(W > fullRackWidthMm && W >= smallWidthMm && H > 0.0f && W / H >= tallRatio &&
          H < rackHeightMm && artW > 0.0f))
        return 0.0f;
    // Millimetres become art pixels: 17 mm of a 482.6 mm panel with 2000 pixel art is 70.4, so 70.
    const auto e = std::round(rackEarMm * artW / W);
    // The crop is symmetrical, so one zone reaching into either ear keeps both. A zone that starts
    // exactly at e does not block it.
    for (const auto& zone : brandZones)
        if (zone.getX() < e || zone.getRight() > artW - e)
            return 0.0f;
    return e;
}

float EditorGeometry::columnHeight() const
{
    // One info-bar gap only: the column ends where the info bar's own gap begins.
    return tallHeight - top() - sizes.gapUnitDisplay - sizes.infoBarHeight - sizes.infoBarGap;
}

// Works back from the fixed column height: a column of 600 leaves 520 between the rails, and art
// 3.5 times as high as wide then gives 148.6 plus 40 for the sides. It must not depend on baseW,
// since trayX centres the result in it.
float EditorGeometry::trayWidth() const
{
    const auto a = artW > 0.0f ? artH / artW : fallbackTallAspect;
    return (columnHeight() - 2.0f * slotRail) / a + 2.0f * slotSide;
}

float EditorGeometry::trayX() const
{
    return displayOpenApplied ? sizes.sideMargin : (static_cast<float>(baseW) - trayWidth()) / 2.0f;
}

// A tall unit is placed inside its tray, while a small unit's shelf is wrapped around the unit.
// Each case may therefore call unitArea only if unitArea does not call back here for that shape,
// or the two recurse without end.
juce::Rectangle<float> EditorGeometry::trayArea() const
{
    switch (shape())
    {
    case tall:
        return {trayX(), top(), trayWidth(), columnHeight()};
    case small:
    {
        const auto u = unitArea();
        return {sizes.sideMargin, u.getY() - shelfMargin, avail(),
                u.getHeight() + 2.0f * shelfMargin};
    }
    default:
        return {};
    }
}

juce::Rectangle<float> EditorGeometry::unitArea() const
{
    switch (shape())
    {
    case tall:
    {
        const auto t = trayArea();
        const auto h = t.getHeight() - 2.0f * slotRail;
        const auto a = aspect();
        const auto w = a > 0.0f ? h / a : h;
        return {t.getX() + slotSide, t.getY() + slotRail, w, h};
    }
    case small:
    {
        // Everything in the column except the shelf. The display height counts even while the
        // displays are shut, so opening them does not resize the faceplate.
        const auto used = top() + sizes.gapUnitDisplay + displayHeight + 2.0f * sizes.infoBarGap +
                          sizes.infoBarHeight;
        // Base units per millimetre. With 400 used, a 120 x 90 mm panel could reach (920 - 400 -
        // 28) / 90 = 5.5, is held to 3.6 and becomes 432 wide, if avail() allows. The division
        // relies on shape() having ruled out a zero panelH.
        auto f = (smallColumnHeight - used - 2.0f * shelfMargin) / panelH;
        f = juce::jmin(f, smallMaxMagnification);
        const auto w = juce::jmin(f * panelW, avail());
        return {sizes.sideMargin + (avail() - w) / 2.0f, top() + shelfMargin, w, w * aspect()};
    }
    case rack:
    {
        // The aspect is that of the strip left between the ears. Art of 2000 x 180 with 70 cropped
        // each side shows 1860, so a height of 132 needs a width of 1364; a wider window makes the
        // strip larger still.
        const auto vw = artW - 2.0f * earCrop();
        const auto r = vw > 0.0f ? artH / vw : fallbackRackRatio;
        const auto stripW =
            juce::jmax(minRackHeight / r, sizes.windowWidth - 2.0f * sizes.sideMargin);
        return {sizes.sideMargin + (avail() - stripW) / 2.0f, top(), stripW, stripW * r};
    }
    default:
        return {sizes.sideMargin, top(), avail(), avail() * aspect()};
    }
}

float EditorGeometry::faceHeight() const
{
    switch (shape())
    {
    case tall:
        return columnHeight();
    case small:
        return unitArea().getHeight() + 2.0f * shelfMargin;
    default:
        return unitArea().getHeight();
    }
}

juce::Rectangle<float> EditorGeometry::displayArea() const
{
    if (shape() == tall)
    {
        const auto x = trayX() + trayWidth() + gapTrayDisplay;
        return {x, top(), static_cast<float>(baseW) - sizes.sideMargin - x, columnHeight()};
    }
    return {sizes.sideMargin, top() + faceHeight() + sizes.gapUnitDisplay, avail(), displayHeight};
}

// Takes the open state as an argument, not from displayOpenApplied, so either state can be
// measured before it is applied. The parts are summed in float and rounded once.
int EditorGeometry::baseHeightFor(bool open) const
{
    if (shape() == tall)
        return static_cast<int>(tallHeight);
    const auto display = open ? sizes.gapUnitDisplay + displayHeight : 0.0f;
    return nearest(top() + faceHeight() + display + sizes.infoBarGap + sizes.infoBarHeight +
                   sizes.infoBarGap);
}

int EditorGeometry::initialBaseW() const
{
    auto w = nearest(sizes.windowWidth);
    if (shape() == rack && artH > 0.0f)
    {
        const auto e = earCrop();
        // The same strip width as in unitArea, so that the base width has room for it; change both
        // together.
        const auto strip = juce::jmax((artW - 2.0f * e) * minRackHeight / artH,
                                      sizes.windowWidth - 2.0f * sizes.sideMargin);
        w = juce::jmax(w, nearest(strip + 2.0f * sizes.sideMargin));
    }
    return w;
}

juce::Rectangle<int> EditorGeometry::menuBarBounds() const
{
    return {0, 0, baseW, nearest(sizes.menuBarHeight)};
}

juce::Rectangle<int> EditorGeometry::trayBounds() const
{
    return nearest(trayArea());
}

EditorGeometry::FaceBounds EditorGeometry::faceBounds() const
{
    FaceBounds b;
    const auto e = earCrop();
    const auto u = unitArea();
    // The scale comes from the visible width: 1364 / 1860 = 0.733, which puts the face at x -51
    // with width 1467 inside a clip 1364 wide.
    if (e > 0.0f && artW > 0.0f)
    {
        // The faceplate keeps its whole width inside the clip, so both ears fall outside it.
        const auto s = u.getWidth() / (artW - 2.0f * e);
        b.clipped = true;
        b.clip = nearest(u);
        b.face = {nearest(-e * s), 0, nearest(s * artW), nearest(u.getHeight())};
    }
    else
    {
        b.face = nearest(u);
    }
    return b;
}

juce::Rectangle<int> EditorGeometry::displayBounds() const
{
    return nearest(displayArea());
}

juce::Rectangle<int> EditorGeometry::infoBarBounds() const
{
    return {nearest(sizes.sideMargin),
            nearest(static_cast<float>(baseH) - sizes.infoBarGap - sizes.infoBarHeight),
            juce::jmax(0, nearest(avail())), nearest(sizes.infoBarHeight)};
}

juce::Rectangle<int> EditorGeometry::minimumSize() const
{
    return {0, 0, nearest(minScale * baseW), nearest(minScale * baseH)};
}

juce::Rectangle<int> EditorGeometry::maximumSize() const
{
    return {0, 0, nearest(maxScale * baseW), nearest(maxScale * baseH)};
}

juce::Rectangle<int> EditorGeometry::sizeAt(double k) const
{
    return {0, 0, nearest(k * baseW), nearest(k * baseH)};
}

bool EditorGeometry::fitsWithin(double k, juce::Rectangle<int> area) const
{
    if (area.isEmpty())
        return true;
    const auto size = sizeAt(k);
    return size.getWidth() <= area.getWidth() && size.getHeight() <= area.getHeight();
}

juce::Rectangle<int> EditorGeometry::maximumSizeWithin(juce::Rectangle<int> area) const
{
    // An empty area means no known limit, and the base size check keeps the divisions below from
    // dividing by zero.
    if (area.isEmpty() || baseW <= 0 || baseH <= 0)
        return maximumSize();
    auto k = std::min(static_cast<double>(area.getWidth()) / baseW,
                      static_cast<double>(area.getHeight()) / baseH);
    // An area smaller than the base size would give a scale below 1, which is raised to 1. A base
    // of 800 x 400 in 1000 x 450 gets 1.125, hence 900 x 450.
    k = juce::jlimit(1.0, maxScale, k);
    // Rounding to whole pixels may pass the area by one.
    while (k > 1.0 && !fitsWithin(k, area))
        k = std::max(1.0, k - 1.0 / baseW);
    return sizeAt(k);
}

} // namespace qelmora::hw
