/*
 * Draws a scrolling history of gain reduction, with the input and output levels as bands behind
 * it. Each non-empty feed is reduced to one slot in three rings that share a write index, and the
 * vertical range is then chosen and a repaint requested. Painting reads the rings from the oldest
 * slot to the newest and maps reduction through the range that feeding left behind. The paths are
 * reused between traces, so each trace has to be filled before the next one clears them.
 */
#include "client/hw/display/HwGrHistoryDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qelmora::hw
{

namespace
{
constexpr float labelWidth = 34.0f, timeHeight = 14.0f;
constexpr float deepReduction = -19.0f, wideRange = 40.0f, normalRange = 20.0f;
} // namespace

GrHistoryDisplay::GrHistoryDisplay(const LookAndFeel& lf)
    : Display(lf, "Gain reduction history", true)
{
    // Until real feeds replace them, the slots read as no reduction and as levels at the meter
    // floor.
    grRing.fill(0.0f);
    inRing.fill(shapes::meterFloorDb);
    outRing.fill(shapes::meterFloorDb);
}

void GrHistoryDisplay::feed(const UiFeed& feed)
{
    // An empty feed leaves the write index alone, so the history does not scroll for it.
    if (feed.numFrames <= 0 || feed.frames == nullptr)
        return;
    ++feedCount;

    float pIn = 0.0f, pOut = 0.0f;
    for (int i = 0; i < feed.numFrames; ++i)
    {
        pIn = std::max(pIn, feed.frames[i].inPeak);
        pOut = std::max(pOut, feed.frames[i].outPeak);
    }
    // The three rings are written at the same slot before the index moves on, which keeps the
    // traces aligned in time. Afterwards the index points at the oldest slot, the next to be
    // overwritten.
    const auto slot = static_cast<size_t>(writeIndex);
    grRing[slot] = shapes::deepestReduction(feed.frames, feed.numFrames);
    inRing[slot] = shapes::amplitudeDb(pIn);
    outRing[slot] = shapes::amplitudeDb(pOut);
    writeIndex = (writeIndex + 1) % ticks;

    if (fixedRangeDb > 0.0f)
        rangeDb = fixedRangeDb;
    else
    {
        // The whole ring is searched, so one deep tick keeps the wide scale until its slot is
        // overwritten. A minimum of -19 dB still gives the 20 dB range; -19.5 dB gives 40.
        const float m = std::min(0.0f, *std::min_element(grRing.begin(), grRing.end()));
        rangeDb = m < deepReduction ? wideRange : normalRange;
    }
    repaint();
}

juce::Rectangle<float> GrHistoryDisplay::plotIn(juce::Rectangle<float> glassArea)
{
    // The margins hold the level labels on the right (a gap of 4 plus a width of 30) and the time
    // labels below (a gap of 2 plus a height of 12).
    return {glassArea.getX(), glassArea.getY(),
            shapes::atLeastZero(glassArea.getWidth() - labelWidth),
            shapes::atLeastZero(glassArea.getHeight() - timeHeight)};
}

float GrHistoryDisplay::yFor(float reductionDb, juce::Rectangle<float> plot) const
{
    // Zero reduction lies on the top edge and deeper reduction goes down: -10 dB in a 20 dB range
    // lands halfway. The clamp holds values beyond the range on the plot's edge.
    return plot.getY() + std::clamp(-reductionDb / rangeDb, 0.0f, 1.0f) * plot.getHeight();
}

void GrHistoryDisplay::paintBand(juce::Graphics& g, juce::Rectangle<float> p,
                                 const std::array<float, ticks>& ring, juce::Colour colour)
{
    const float c = p.getY() + 0.7f * p.getHeight();
    const float half = 0.28f * p.getHeight();
    auto xAt = [&](int j) { return p.getX() + static_cast<float>(j) * p.getWidth() / (ticks - 1); };
    // Maps -60..0 dB to 0..1. At -30 dB in a plot 100 high, the band reaches 14 either side of its
    // centre at 70.
    auto e = [&](int j)
    { return std::clamp((at(ring, writeIndex, j) + 60.0f) / 60.0f, 0.0f, 1.0f); };
    area.clear();
    area.startNewSubPath(p.getX(), c);
    for (int j = 0; j < ticks; ++j)
        area.lineTo(xAt(j), c - e(j) * half);
    // The lower edge is walked backwards so that the outline closes without crossing itself.
    for (int j = ticks - 1; j >= 0; --j)
        area.lineTo(xAt(j), c + e(j) * half);
    area.closeSubPath();
    g.setColour(colour);
    g.fillPath(area);
}

void GrHistoryDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto p = plotIn(glassArea);
    if (p.getWidth() <= 0.0f || p.getHeight() <= 0.0f)
        return;

    // Time grid and labels.
    for (int i = 0; i <= 3; ++i)
    {
        // Four lines split the width into thirds, labelled -6, -4, -2 and now. The labels are
        // fixed text and do not follow the ring's length.
        const float xi = std::round(p.getX() + static_cast<float>(i) * p.getWidth() / 3.0f);
        g.setColour(t.displayGrid.withMultipliedAlpha(0.6f));
        g.drawVerticalLine(static_cast<int>(xi), p.getY(), p.getBottom());
        const bool now = i == 3;
        // The last box ends at its line instead of starting there, since the line is on the plot's
        // right edge.
        const juce::Rectangle<float> box =
            now ? juce::Rectangle<float>{xi - 40.0f, p.getBottom() + 2.0f, 40.0f, 12.0f}
                : juce::Rectangle<float>{xi, p.getBottom() + 2.0f, 40.0f, 12.0f};
        const auto inside = shapes::keepInside(box, glassArea);
        if (!inside.isEmpty())
            drawGridLabel(g, now ? juce::String("now") : juce::String(-6 + 2 * i) + " s", inside,
                          now ? juce::Justification::centredRight
                              : juce::Justification::centredLeft);
    }

    // Level grid.
    static constexpr float wide[] = {0.0f, -6.0f, -12.0f, -20.0f, -40.0f};
    static constexpr float normal[] = {0.0f, -3.0f, -6.0f, -10.0f, -15.0f, -20.0f};
    static constexpr float narrow[] = {0.0f, -3.0f, -6.0f, -10.0f};
    // This choice and the one for the count must use the same thresholds, or the loop could run
    // past the end of the shorter table. The automatic ranges of 20 and 40 pick the normal and
    // wide tables.
    const float* levels = rangeDb > 20.0f ? wide : rangeDb > 12.0f ? normal : narrow;
    const size_t count = rangeDb > 20.0f   ? std::size(wide)
                         : rangeDb > 12.0f ? std::size(normal)
                                           : std::size(narrow);
    const auto labelFont = t.font(8.0f, false);
    for (size_t i = 0; i < count; ++i)
    {
        const float y = std::round(yFor(levels[i], p));
        g.setColour(t.displayGrid);
        g.drawHorizontalLine(static_cast<int>(y), p.getX(), p.getRight());
        const auto box =
            shapes::keepInside({p.getRight() + 4.0f, y - 7.0f, 30.0f, 14.0f}, glassArea);
        if (!box.isEmpty())
            draw::text(g, juce::String(static_cast<int>(levels[i])), box,
                       juce::Justification::centredLeft, t.traceA.withAlpha(0.8f), labelFont);
    }

    if (traceOn("traceIn"))
        paintBand(g, p, inRing, t.displayInk.withAlpha(0.16f));
    if (traceOn("traceOut"))
        paintBand(g, p, outRing, t.traceB.withAlpha(0.45f));

    if (traceOn("traceGr"))
    {
        auto xAt = [&](int j)
        { return p.getX() + static_cast<float>(j) * p.getWidth() / (ticks - 1); };
        area.clear();
        line.clear();
        // Starting and ending on the top edge, at 0 dB, makes the fill hang down from there to the
        // curve.
        area.startNewSubPath(p.getX(), p.getY());
        for (int j = 0; j < ticks; ++j)
        {
            const float x = xAt(j), y = yFor(at(grRing, writeIndex, j), p);
            area.lineTo(x, y);
            if (j == 0)
                line.startNewSubPath(x, y);
            else
                line.lineTo(x, y);
        }
        area.lineTo(p.getRight(), p.getY());
        area.closeSubPath();
        g.setColour(t.traceA.withAlpha(0.22f));
        g.fillPath(area);
        g.setColour(t.traceA);
        g.strokePath(line, juce::PathStrokeType(1.8f));

        const float newest = at(grRing, writeIndex, ticks - 1);
        // The readout row shrinks with a low plot and is dropped once the plot is 4 high or less.
        const float rowH = std::min(22.0f, p.getHeight() - 4.0f);
        if (rowH > 0.0f)
        {
            const auto row = p.withTrimmedTop(p.getHeight() - rowH).reduced(6.0f, 2.0f);
            draw::text(g, juce::String(newest, 1) + " dB", row, juce::Justification::bottomRight,
                       t.traceA, t.font(t.fontSize + 2.0f, true));
        }
    }
}

} // namespace qelmora::hw
