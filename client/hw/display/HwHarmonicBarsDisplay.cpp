/*
 * Draws one bar per harmonic of a captured sine on a fixed decibel scale, over grid lines and
 * column labels. Bars turns the glass rectangle into a baseline, a height and ten columns;
 * barFor() combines that with the capture into one rectangle, and paintGlass() fills what it
 * returns. An empty rectangle means there is nothing to draw.
 */
#include "client/hw/display/HwHarmonicBarsDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>

namespace qelmora::hw
{

namespace
{
struct Bars
{
    float bh, left, width, base;

    explicit Bars(juce::Rectangle<float> g)
        : bh(shapes::atLeastZero(shapes::atLeastZero(g.getHeight() - 14.0f) - 4.0f)),
          left(g.getX() + 2.0f), width(shapes::atLeastZero(g.getWidth() - 4.0f)),
          base(g.getY() + 2.0f + bh)
    {
    }
    float yFor(float db) const
    {
        // Levels outside the range stop at the ends of the plot: -21 dB gives 63 / 84, so the bar
        // stands at three quarters of bh.
        return base - std::clamp((db + HarmonicBarsDisplay::rangeDb) / HarmonicBarsDisplay::rangeDb,
                                 0.0f, 1.0f) *
                          bh;
    }
    float column() const { return width / 10.0f; }
};
} // namespace

HarmonicBarsDisplay::HarmonicBarsDisplay(const LookAndFeel& lf)
    : SineCaptureDisplay(lf, "Harmonics")
{
}

juce::Rectangle<float> HarmonicBarsDisplay::barFor(juce::Rectangle<float> glassArea, int k) const
{
    const Bars b(glassArea);
    // The range check has to come before the k - 1 index below.
    if (k < 1 || k > SineCapture::numHarmonics || !capture.hasWaveform())
        return {};
    const float level = capture.harmonicsDb[static_cast<size_t>(k - 1)];
    if (level <= -rangeDb)
        return {};
    const float cw = b.column();
    const float top = b.yFor(level);
    // 0.22 of a column on either side of 0.56 centres the bar in it.
    return {b.left + static_cast<float>(k - 1) * cw + 0.22f * cw, top, 0.56f * cw,
            shapes::atLeastZero(b.base - top)};
}

void HarmonicBarsDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const Bars b(glassArea);
    if (b.width <= 0.0f)
        return;

    g.setColour(t.displayGrid);
    for (const float level : {0.0f, -20.0f, -40.0f, -60.0f, -80.0f})
        g.drawHorizontalLine(juce::roundToInt(b.yFor(level)), b.left, b.left + b.width);

    const float cw = b.column();
    for (int k = 1; k <= SineCapture::numHarmonics; ++k)
        drawGridLabel(g, "H" + juce::String(k),
                      {b.left + static_cast<float>(k - 1) * cw, b.base + 2.0f, cw, 12.0f},
                      juce::Justification::centred);

    if (const auto bar = barFor(glassArea, 1); !bar.isEmpty())
    {
        g.setColour(t.traceB.withAlpha(0.55f));
        g.fillRect(bar);
    }
    // The fundamental is already painted, so this switch hides only harmonics 2 and up.
    if (!traceOn("traceHarm"))
        return;
    for (int k = 2; k <= SineCapture::numHarmonics; ++k)
    {
        const auto bar = barFor(glassArea, k);
        if (bar.isEmpty())
            continue;
        g.setColour(t.traceA);
        g.fillRect(bar);
        g.setColour(t.traceA.withAlpha(0.25f));
        g.drawRect(bar.expanded(1.0f), 1.0f);
    }
}

} // namespace qelmora::hw
