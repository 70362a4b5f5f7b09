/*
 * Plots output level against input level: a measured curve with its threshold, and a trail of
 * recent live points. feed() writes at most one level pair per call into a ring, and paintGlass()
 * walks the ring from oldest to newest on top of the curve. measuredThreshold() and
 * measuredRatio() read the curve alone and rely on its points rising in input. squareIn() and
 * map() give the layers one geometry, and path is cleared for each layer that uses it.
 */
#include "client/hw/display/HwTransferDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr float plotDb = 60.0f;
const juce::String infinity(juce::CharPointer_UTF8("\xe2\x88\x9e"));
} // namespace

TransferDisplay::TransferDisplay(const LookAndFeel& lf) : Display(lf, "Transfer", true)
{
    points.fill({shapes::meterFloorDb, shapes::meterFloorDb});
}

void TransferDisplay::feed(const UiFeed& feed)
{
    if (feed.numFrames <= 0 || feed.frames == nullptr)
        return;
    const auto e = shapes::Energy::of(feed.frames, feed.numFrames);
    if (e.samples <= 0.0)
        return;
    ++feedCount;
    const float in = e.inDb(), out = e.outDb();
    // A quiet feed is counted but adds no point, so the trail keeps its last louder positions.
    if (in < quietDb)
        return;
    points[static_cast<size_t>(writeIndex)] = {in, out};
    // writeIndex is the next slot to fill, so once the ring is full each new point replaces the
    // oldest.
    writeIndex = (writeIndex + 1) % ringSize;
    pointCount = std::min(pointCount + 1, ringSize);
    repaint();
}

std::optional<float> TransferDisplay::measuredThreshold() const
{
    if (measured.size() < 3)
        return std::nullopt;
    // The first point's gain is the reference. With (-60, -60), (-20, -20), (-18, -19.5) the last
    // point has lost 1.5 dB, so the answer is -20, the input of the point before it.
    const float g0 = measured.front().second - measured.front().first;
    for (size_t j = 1; j < measured.size(); ++j)
        if (measured[j].second - measured[j].first < g0 - 1.0f)
            return measured[j - 1].first;
    return std::nullopt;
}

juce::String TransferDisplay::measuredRatio() const
{
    if (measured.size() < 3)
        return {};
    const auto& last = measured.back();
    // Testing k before the decrement starts at the point before the last and lets the unsigned
    // index reach 0 without wrapping inside the body.
    for (size_t k = measured.size() - 1; k-- > 0;)
    {
        const auto& q = measured[k];
        // The slope needs at least 6 dB of input, with a little slack for rounding: from (-6,
        // -16.5) to (0, -15) it is 6 / 1.5, shown as 4.0:1.
        if (last.first - q.first < 5.999f)
            continue;
        const float d = last.second - q.second;
        // A flat or falling top has no finite ratio and must be caught before the division.
        if (d <= 0.001f)
            return infinity + ":1";
        const float r = (last.first - q.first) / d;
        if (r < 1.1f)
            return {};
        if (r >= 10.0f)
            return juce::String(juce::roundToInt(r)) + ":1";
        return juce::String(r, 1) + ":1";
    }
    return {};
}

juce::Rectangle<float> TransferDisplay::squareIn(juce::Rectangle<float> g)
{
    // A glass of 200 by 150 gives a side of 136 with its corner at (40, 1); the shift right and up
    // leaves room for OUT at the left and for the IN label below, which then ends at 150.
    const float s = std::min(g.getWidth() - 24.0f, g.getHeight() - 14.0f);
    if (s <= 0.0f)
        return {};
    return {g.getX() + g.getWidth() / 2.0f - s / 2.0f + 8.0f,
            g.getY() + g.getHeight() / 2.0f - s / 2.0f - 6.0f, s, s};
}

juce::Point<float> TransferDisplay::map(juce::Rectangle<float> sq, float inDb, float outDb)
{
    // Both axes run from -60 to 0 dB: -30 lands halfway, and levels outside the range sit on the
    // edge.
    auto f = [](float v) { return std::clamp((v + plotDb) / plotDb, 0.0f, 1.0f); };
    return {sq.getX() + f(inDb) * sq.getWidth(), sq.getBottom() - f(outDb) * sq.getHeight()};
}

void TransferDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto sq = squareIn(glassArea);
    if (sq.isEmpty())
        return;
    const float x0 = sq.getX(), y0 = sq.getY(), y1 = sq.getBottom(), s = sq.getWidth();

    g.setColour(t.displayGrid);
    // Each fifth of the side is 12 dB.
    for (const float f : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
    {
        g.drawVerticalLine(juce::roundToInt(x0 + f * s), y0, y1);
        g.drawHorizontalLine(juce::roundToInt(y1 - f * s), x0, x0 + s);
    }
    for (const auto& [text, box] :
         {std::pair{juce::String("IN"),
                    juce::Rectangle<float>{x0 + s - 30.0f, y1 + 1.0f, 30.0f, 12.0f}},
          std::pair{juce::String("OUT"), juce::Rectangle<float>{x0 - 30.0f, y0, 28.0f, 12.0f}}})
    {
        const auto inside = shapes::keepInside(box, glassArea);
        if (!inside.isEmpty())
            drawGridLabel(g, text, inside, juce::Justification::centredRight);
    }

    // Unity.
    {
        path.clear();
        path.startNewSubPath(x0, y1);
        path.lineTo(x0 + s, y0);
        juce::Path dashed;
        const float dashes[] = {4.0f, 4.0f};
        juce::PathStrokeType(1.0f).createDashedStroke(dashed, path, dashes, 2);
        g.setColour(t.displayInk.withAlpha(0.4f));
        g.fillPath(dashed);
    }

    if (const auto knee = measuredThreshold())
    {
        // Only x is used, so the output level passed here does not matter; rounding puts the 1 px
        // wide dashes on whole pixels.
        const float kx = std::round(map(sq, *knee, 0.0f).x);
        g.setColour(t.displayInk.withAlpha(0.45f));
        for (float y = y0; y < y1; y += 5.0f)
            g.fillRect(kx, y, 1.0f, std::min(y + 2.0f, y1) - y);
    }

    const juce::PathStrokeType glow(4.5f, juce::PathStrokeType::curved,
                                    juce::PathStrokeType::rounded);
    const juce::PathStrokeType core(1.9f, juce::PathStrokeType::curved,
                                    juce::PathStrokeType::rounded);
    if (measured.size() >= 2)
    {
        path.clear();
        for (size_t i = 0; i < measured.size(); ++i)
        {
            const auto pt = map(sq, measured[i].first, measured[i].second);
            if (i == 0)
                path.startNewSubPath(pt);
            else
                path.lineTo(pt);
        }
        // The wide faint stroke goes first so that the narrow core lies on top of its glow.
        g.setColour(t.traceA.withAlpha(0.22f));
        g.strokePath(path, glow);
        g.setColour(t.traceA);
        g.strokePath(path, core);
    }

    if (pointCount > 0)
    {
        path.clear();
        // Adding ringSize keeps the dividend from going negative after writeIndex has wrapped;
        // with a full ring the oldest point is at writeIndex itself.
        const int oldest = (writeIndex - pointCount + ringSize) % ringSize;
        for (int i = 0; i < pointCount; ++i)
        {
            const auto& p = points[static_cast<size_t>((oldest + i) % ringSize)];
            const auto pt = map(sq, p.first, p.second);
            if (i == 0)
                path.startNewSubPath(pt);
            else
                path.lineTo(pt);
        }
        g.setColour(t.traceB.withAlpha(0.35f));
        g.strokePath(path, juce::PathStrokeType(1.0f));
        const auto& newest = points[static_cast<size_t>((writeIndex + ringSize - 1) % ringSize)];
        const auto c = map(sq, newest.first, newest.second);
        g.setColour(t.traceA.withAlpha(0.3f));
        g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(c));
        g.setColour(juce::Colours::white);
        g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre(c));
    }
}

} // namespace qelmora::hw
