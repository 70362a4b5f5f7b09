/*
 * Reduces the frames of each UI tick to one input and one output peak in dB, keeps them in two
 * rings that share a write index, and draws them as a scrolling graph. feed() fills a slot and
 * then advances the index, which from then on names the oldest entry, the one at() returns for 0.
 * paintGlass() fills the area under the input, strokes the output over it and adds the threshold
 * line last.
 */
#include "client/hw/display/HwEnvelopeDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>

namespace qelmora::hw
{

EnvelopeDisplay::EnvelopeDisplay(const LookAndFeel& lf) : Display(lf, "Envelope", true)
{
    inRing.fill(shapes::meterFloorDb);
    outRing.fill(shapes::meterFloorDb);
}

void EnvelopeDisplay::feed(const UiFeed& feed)
{
    if (feed.numFrames <= 0 || feed.frames == nullptr)
        return;
    ++feedCount;
    hasThreshold = false;
    float pIn = 0.0f, pOut = 0.0f;
    for (int i = 0; i < feed.numFrames; ++i)
    {
        const auto& f = feed.frames[i];
        pIn = std::max(pIn, f.inPeak);
        pOut = std::max(pOut, f.outPeak);
        // A threshold of exactly 0 counts as none. The last nonzero one in the tick wins, and a
        // tick without one hides the line.
        if (f.thresholdDb != 0.0f)
        {
            thresholdDb = f.thresholdDb;
            hasThreshold = true;
        }
    }
    inRing[static_cast<size_t>(writeIndex)] = shapes::amplitudeDb(pIn);
    outRing[static_cast<size_t>(writeIndex)] = shapes::amplitudeDb(pOut);
    writeIndex = (writeIndex + 1) % ticks;
    repaint();
}

float EnvelopeDisplay::yFor(float db, float bottom, float height) noexcept
{
    // With bottom 200 and height 120, -12 dB gives 48 / 60 = 0.8 and so y = 104. Levels outside
    // -60..0 dB stay on the edges.
    return bottom - std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f) * height;
}

void EnvelopeDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const float x = glassArea.getX(), y = glassArea.getY(), h = glassArea.getHeight();
    const float pw = shapes::atLeastZero(glassArea.getWidth() - 30.0f);
    const float b = y + h;
    if (pw <= 0.0f || h <= 0.0f)
        return;

    for (const float level : {0.0f, -12.0f, -24.0f, -36.0f, -48.0f})
    {
        const float ly = std::round(yFor(level, b, h));
        g.setColour(t.displayGrid);
        g.drawHorizontalLine(static_cast<int>(ly), x, x + pw);
        const auto box = shapes::keepInside({x + pw + 3.0f, ly - 7.0f, 28.0f, 14.0f}, glassArea);
        if (!box.isEmpty())
            drawGridLabel(g, juce::String(static_cast<int>(level)), box,
                          juce::Justification::centredLeft);
    }

    // 240 entries have 239 gaps between them, so the newest lands exactly on the right edge.
    auto xAt = [&](int j) { return x + static_cast<float>(j) * pw / (ticks - 1); };
    path.clear();
    path.startNewSubPath(x, b);
    for (int j = 0; j < ticks; ++j)
        path.lineTo(xAt(j), yFor(at(inRing, j), b, h));
    path.lineTo(x + pw, b);
    path.closeSubPath();
    g.setColour(t.traceB.withAlpha(0.3f));
    g.fillPath(path);

    path.clear();
    for (int j = 0; j < ticks; ++j)
    {
        const float py = yFor(at(outRing, j), b, h);
        if (j == 0)
            path.startNewSubPath(xAt(j), py);
        else
            path.lineTo(xAt(j), py);
    }
    g.setColour(t.traceC);
    g.strokePath(path, juce::PathStrokeType(1.6f));

    if (hasThreshold)
    {
        g.setColour(t.traceA);
        g.drawHorizontalLine(juce::roundToInt(yFor(thresholdDb, b, h)), x, x + pw);
    }
}

} // namespace qelmora::hw
