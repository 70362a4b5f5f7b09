/*
 * Draws the captured input and output waves over each other on a shared time and level scale.
 * paintGlass() takes its plot from plotIn() and places every sample through pointFor(), so both
 * traces and the fill under the output line up. The grid is drawn even before there is a capture,
 * and each trace has its own switch.
 */
#include "client/hw/display/HwWaveformDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

namespace qelmora::hw
{

WaveformDisplay::WaveformDisplay(const LookAndFeel& lf) : SineCaptureDisplay(lf, "Waveform") {}

juce::String WaveformDisplay::caption() const
{
    return juce::String(juce::CharPointer_UTF8("IN \xc2\xb7 OUT"));
}

juce::Rectangle<float> WaveformDisplay::plotIn(juce::Rectangle<float> g)
{
    // A 100 by 50 glass leaves a 92 by 38 plot; a glass smaller than the margins gives an empty
    // one, which paintGlass() skips.
    return {g.getX() + 4.0f, g.getY() + 6.0f, shapes::atLeastZero(g.getWidth() - 8.0f),
            shapes::atLeastZero(g.getHeight() - 12.0f)};
}

juce::Point<float> WaveformDisplay::pointFor(juce::Rectangle<float> p, size_t j, size_t n,
                                             float v) const
{
    // The last sample falls on the right edge: with n = 5 and a width of 92, sample 2 sits 46 from
    // the left. Below three samples the span is 1, which avoids a zero divisor and the wrap of n -
    // 1 at n = 0.
    const float span = n < 3 ? 1.0f : static_cast<float>(n - 1);
    return {p.getX() + static_cast<float>(j) * p.getWidth() / span,
            p.getCentreY() - (p.getHeight() / 2.0f) * v / waveScale()};
}

void WaveformDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto p = plotIn(glassArea);
    if (p.isEmpty())
        return;
    const float c = p.getCentreY();
    g.setColour(t.displayGrid);
    for (int k = 1; k <= 3; ++k)
        g.drawVerticalLine(juce::roundToInt(p.getX() + static_cast<float>(k) * p.getWidth() / 4.0f),
                           p.getY(), p.getBottom());
    g.setColour(t.displayGrid.brighter(0.2f));
    g.drawHorizontalLine(juce::roundToInt(c), p.getX(), p.getRight());

    if (!capture.hasWaveform())
        return;
    const size_t n = capture.input.size();

    if (traceOn("traceOut"))
    {
        const auto& out = capture.output;
        path.clear();
        for (size_t j = 0; j < out.size(); ++j)
        {
            const auto pt = pointFor(p, j, n, out[j]);
            if (j == 0)
                path.startNewSubPath(pt);
            else
                path.lineTo(pt);
        }
        // A copy is closed along the zero line for the fill; the path itself stays open, so the
        // strokes below don't trace that baseline.
        juce::Path area(path);
        area.lineTo(pointFor(p, out.size() - 1, n, 0.0f));
        area.lineTo(pointFor(p, 0, n, 0.0f));
        area.closeSubPath();
        g.setColour(t.traceA.withAlpha(0.12f));
        g.fillPath(area);
        g.setColour(t.traceA.withAlpha(0.25f));
        g.strokePath(path, juce::PathStrokeType(4.4f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        g.setColour(t.traceA);
        g.strokePath(path, juce::PathStrokeType(1.9f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }

    if (traceOn("traceIn"))
    {
        path.clear();
        for (size_t j = 0; j < n; ++j)
        {
            const auto pt = pointFor(p, j, n, capture.input[j]);
            if (j == 0)
                path.startNewSubPath(pt);
            else
                path.lineTo(pt);
        }
        // createDashedStroke() yields the outlines of the dashes, so the result is filled, not
        // stroked.
        juce::Path dashed;
        const float dashes[] = {3.0f, 3.0f};
        juce::PathStrokeType(1.0f).createDashedStroke(dashed, path, dashes, 2);
        g.setColour(t.displayInk.withAlpha(0.55f));
        g.fillPath(dashed);
    }
}

} // namespace qelmora::hw
