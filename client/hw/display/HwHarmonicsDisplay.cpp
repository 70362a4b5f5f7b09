/*
 * Finds the strongest low-frequency peak in the output spectrum, takes it as the fundamental and
 * reads the levels at its multiples. feed() does the analysis and leaves binDb, harmonicDb and
 * fundamentalHz behind; paintGlass() only draws from these, on a logarithmic frequency axis. A
 * fundamentalHz of 0 tells the painter to show the spectrum without bars or a frequency readout,
 * so harmonicDb may then hold old levels.
 */
#include "client/hw/display/HwHarmonicsDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr float lowestHz = 40.0f, highestHz = 4000.0f, topHz = 20000.0f;
constexpr float log20 = 1.30103f; // log10(20)
} // namespace

HarmonicsDisplay::HarmonicsDisplay(const LookAndFeel& lf) : Display(lf, "Harmonics", true)
{
    binDb.fill(Spectrum::floorDb);
    harmonicDb.fill(Spectrum::floorDb);
}

void HarmonicsDisplay::feed(const UiFeed& feed)
{
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : UiFeed::defaultSampleRate;
    // Without fresh samples or a full transform's worth of history the last picture stays, and no
    // repaint is asked for.
    if (feed.numFresh <= 0 || feed.outMid == nullptr || feed.historySize < Spectrum::size)
        return;
    ++feedCount;
    spectrum.analyse(feed.outMid, feed.historySize, binDb);

    const double w = sampleRate / Spectrum::size;
    int lo = static_cast<int>(lowestHz / w);
    // The search starts at bin 2 or above and ends before bins - 2, so the peak has a neighbour on
    // both sides for the interpolation below.
    if (lo < 3)
        lo = 2;
    const int hi = std::min(static_cast<int>(highestHz / w), Spectrum::bins - 2);
    int peak = -1;
    for (int b = lo; b < hi; ++b)
        if (peak < 0 || binDb[static_cast<size_t>(b)] > binDb[static_cast<size_t>(peak)])
            peak = b;
    if (peak < 0 || binDb[static_cast<size_t>(peak)] < silentDb)
    {
        fundamentalHz = 0.0f;
        repaint();
        return;
    }

    const float a = binDb[static_cast<size_t>(peak - 1)], c = binDb[static_cast<size_t>(peak)],
                e = binDb[static_cast<size_t>(peak + 1)];
    // A parabola through the peak bin and its neighbours places the peak between bins. With a =
    // -10, c = -4 and e = -6, d is -8 and the offset 0.5 * -4 / -8 = 0.25 of a bin, towards the
    // louder neighbour. Three levels in a straight line give d = 0, and the offset stays 0 instead
    // of dividing by it.
    const float d = a - 2.0f * c + e;
    const float offset = d != 0.0f ? 0.5f * (a - e) / d : 0.0f;
    fundamentalHz = static_cast<float>((static_cast<double>(peak) + offset) * w);

    for (int k = 1; k <= numHarmonics; ++k)
    {
        // The loudest of five bins around the multiple absorbs small errors in the estimate, which
        // grow with k. With bins 10 Hz apart and a fundamental of 1004 Hz, harmonic 3 falls at
        // 3012 Hz, so bins 299 to 303 are searched. A multiple past the last bin keeps the floor
        // level.
        const int m = static_cast<int>(std::lround(static_cast<double>(k) * fundamentalHz / w));
        float best = Spectrum::floorDb;
        for (int b = m - 2; b <= m + 2; ++b)
            if (b >= 0 && b < Spectrum::bins)
                best = std::max(best, binDb[static_cast<size_t>(b)]);
        harmonicDb[static_cast<size_t>(k - 1)] = best;
    }
    repaint();
}

void HarmonicsDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const float x = glassArea.getX(), y = glassArea.getY();
    const float pw = shapes::atLeastZero(glassArea.getWidth() - 30.0f);
    const float ph = shapes::atLeastZero(glassArea.getHeight() - 12.0f);
    const float b = y + ph;
    if (pw <= 0.0f || ph <= 0.0f)
        return;
    // Three decades, 20 Hz to 20 kHz, span pw: 200 Hz lies one third of the way across. The lower
    // limit on f keeps the logarithm from running off the left edge.
    auto xOf = [&](float f) { return x + (std::log10(std::max(f, 20.0f)) - log20) * pw / 3.0f; };
    auto yOf = [&](float v) { return b - std::clamp((v + 100.0f) / 100.0f, 0.0f, 1.0f) * ph; };

    for (const float f : {50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f})
    {
        g.setColour(t.displayGrid);
        g.drawVerticalLine(juce::roundToInt(xOf(f)), y, b);
        if (f == 100.0f || f == 1000.0f || f == 10000.0f)
        {
            const auto box =
                shapes::keepInside({xOf(f) - 20.0f, b + 1.0f, 40.0f, 12.0f}, glassArea);
            if (!box.isEmpty())
                drawGridLabel(g,
                              f < 1000.0f ? juce::String(static_cast<int>(f))
                                          : juce::String(static_cast<int>(f / 1000.0f)) + "k",
                              box, juce::Justification::centred);
        }
    }

    const double w = sampleRate / Spectrum::size;
    path.clear();
    bool started = false;
    for (int bin = 1; bin < Spectrum::bins; ++bin)
    {
        const auto f = static_cast<float>(bin * w);
        // Skipped bins are why the path starts on a flag and not at bin 1.
        if (f < 20.0f || f > topHz)
            continue;
        const juce::Point<float> pt{xOf(f), yOf(binDb[static_cast<size_t>(bin)])};
        if (!started)
            path.startNewSubPath(pt);
        else
            path.lineTo(pt);
        started = true;
    }
    g.setColour(t.traceB.withAlpha(0.45f));
    g.strokePath(path, juce::PathStrokeType(1.0f));

    if (fundamentalHz <= 0.0f)
        return;
    if (fundamentalHz <= topHz)
    {
        auto bar = [&](float f, float db)
        {
            const float top = yOf(db);
            return juce::Rectangle<float>{xOf(f) - 2.5f, top, 5.0f, shapes::atLeastZero(b - top)};
        };
        g.setColour(t.traceC);
        g.fillRect(bar(fundamentalHz, harmonicDb[0]));
        for (int k = 2; k <= numHarmonics; ++k)
        {
            const float f = static_cast<float>(k) * fundamentalHz;
            // The multiples rise with k, so the first one past the axis ends the loop: a
            // fundamental of 3 kHz shows bars up to harmonic 6, at 18 kHz.
            if (f > topHz)
                break;
            const auto r = bar(f, harmonicDb[static_cast<size_t>(k - 1)]);
            g.setColour(t.traceA);
            g.fillRect(r);
            const auto box = shapes::keepInside(
                {r.getCentreX() - 14.0f, r.getY() - 14.0f, 28.0f, 12.0f}, glassArea);
            if (!box.isEmpty())
                drawGridLabel(g, "H" + juce::String(k), box, juce::Justification::centred);
        }
    }
    drawGridLabel(g, juce::String(juce::roundToInt(fundamentalHz)) + " Hz", {x, y, pw, 14.0f},
                  juce::Justification::centredRight);
}

} // namespace qelmora::hw
