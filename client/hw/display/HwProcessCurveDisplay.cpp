/*
 * Plots response curves and a falling output spectrum over a logarithmic axis from 20 Hz to 20
 * kHz. feed() updates the spectrum and setCurve() replaces one response; both request a repaint,
 * and paintGlass() combines what is there. Curve 0 is the solid, filled one, and curve k + 1
 * belongs to responseParts[k]. Tags go through two steps, tags() picking a frequency and
 * placeTags() a free box, before they are drawn over the curves.
 */
#include "client/hw/display/HwProcessCurveDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr float lowHz = 20.0f, highHz = 20000.0f;
// This and lnDecades are worked out from lowHz and highHz, as are the factor 1000 and the divisor
// 3 used below; a new frequency range has to change them all.
constexpr float log20 = 1.30103f;                           // log10(20)
constexpr float lnDecades = 6.9077554f;                     // ln(1000)
constexpr float bandUp = 1.0594631f, bandDown = 0.9438743f; // a semitone either side
constexpr float overshoot = 1.08f; // curves may run this far past the range
constexpr float tagStep = 18.0f, tagHeight = 14.0f, tagScan = 1.02f;

const juce::String plusMinus(juce::CharPointer_UTF8("\xc2\xb1"));
} // namespace

//==================================================================================================

float SpectrumTrace::centreHz(int band)
{
    // Centres lie half a band in from either end of the range; at() subtracts the same half to get
    // back to a band index.
    return lowHz * std::pow(1000.0f, (static_cast<float>(band) + 0.5f) / numBands);
}

void SpectrumTrace::feed(const UiFeed& feed)
{
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : UiFeed::defaultSampleRate;
    const float fall = fallDbPerSecond * feed.dt;
    // Without fresh samples, or with a history shorter than one transform, the bands only fall.
    if (feed.numFresh > 0 && feed.outMid != nullptr && feed.historySize >= Spectrum::size)
    {
        // Starting from the floor keeps earlier band contents from outlasting the first analysis.
        if (!hasData)
            bands.fill(Spectrum::floorDb);
        spectrum.analyse(feed.outMid, feed.historySize, binDb);
        const double w = sampleRate / Spectrum::size;
        for (int j = 0; j < numBands; ++j)
        {
            const double c = centreHz(j);
            // Rounding outwards gives narrow low bands some bins to average: with bins 10 Hz
            // apart, a centre of 100 Hz covers bins 9 to 11. Bin 0, the constant part, is left
            // out, and a band wholly above the last bin ends with hi below lo and no power.
            const int hi =
                std::min(static_cast<int>(std::ceil(c * bandUp / w)), Spectrum::bins - 1);
            const int lo = std::max(static_cast<int>(std::floor(c * bandDown / w)), 1);
            double power = 0.0;
            if (hi >= lo)
            {
                // The mean is taken over power, not decibels: two bins at 0 and -20 dB average to
                // 0.505, about -3 dB, instead of -10 dB.
                for (int b = lo; b <= hi; ++b)
                    power += std::pow(10.0, binDb[static_cast<size_t>(b)] / 10.0);
                power /= (hi - lo + 1);
            }
            auto& band = bands[static_cast<size_t>(j)];
            // A band rises at once but drops by no more than fall: from -20 dB with a fall of 1, a
            // new level of -40 dB shows as -21 dB.
            band = std::max(band - fall,
                            static_cast<float>(10.0 * std::log10(std::max(power, 1e-14))));
        }
        hasData = true;
        return;
    }
    for (auto& band : bands)
        band = std::max(band - fall, Spectrum::floorDb);
}

float SpectrumTrace::at(float hz) const
{
    // Inverse of centreHz(), so a band's centre gives its whole index. Below the first centre and
    // above the last, the clamps on i and t hold the end band's value.
    const float u = std::log(std::max(hz, lowHz) / lowHz) * numBands / lnDecades - 0.5f;
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, numBands - 2);
    const float t = std::clamp(u - static_cast<float>(i), 0.0f, 1.0f);
    return bands[static_cast<size_t>(i)] +
           t * (bands[static_cast<size_t>(i + 1)] - bands[static_cast<size_t>(i)]);
}

//==================================================================================================

ProcessCurveDisplay::ProcessCurveDisplay(const LookAndFeel& lf, const FaceSpec& faceSpec)
    : Display(lf, "Process curve", true), face(faceSpec), curves(faceSpec.responseParts.size() + 1)
{
}

void ProcessCurveDisplay::feed(const UiFeed& feed)
{
    trace.feed(feed);
    if (feed.numFresh > 0)
        ++feedCount;
    // Repainted without fresh samples too, since the spectrum goes on falling.
    repaint();
}

juce::String ProcessCurveDisplay::caption() const
{
    return plusMinus + juce::String(juce::roundToInt(face.eqRangeDb)) + " dB";
}

void ProcessCurveDisplay::setCurve(size_t index, Curve&& curve)
{
    // An index past the last part is dropped. An empty curve clears its slot, which painting then
    // skips.
    if (index < curves.size())
        curves[index] = std::move(curve);
    repaint();
}

bool ProcessCurveDisplay::hasCurves() const
{
    // One slot still empty, whether curve 0 or a part, makes this false.
    return std::all_of(curves.begin(), curves.end(), [](const auto& c) { return !c.empty(); });
}

float ProcessCurveDisplay::responseAt(size_t index, float hz) const
{
    // An absent curve reads as 0 dB, so callers that must tell it from a flat one check for
    // emptiness themselves.
    if (index >= curves.size() || curves[index].empty())
        return 0.0f;
    const auto& c = curves[index];
    if (hz <= c.front().first)
        return c.front().second;
    // Takes the first point at or above hz, which needs the points in ascending frequency.
    for (size_t j = 1; j < c.size(); ++j)
        if (c[j].first >= hz)
        {
            const float f0 = c[j - 1].first, f1 = c[j].first;
            const float d0 = c[j - 1].second, d1 = c[j].second;
            const float span = std::log(f1) - std::log(f0);
            // Linear in the logarithm of frequency, matching the axis: between 100 Hz at 0 dB and
            // 1000 Hz at 6 dB, 316 Hz reads about 3 dB. A zero span would divide by zero, so it
            // takes the upper point's level.
            return span > 0.0f ? d0 + (d1 - d0) * (std::log(hz) - std::log(f0)) / span : d1;
        }
    return c.back().second;
}

std::vector<ProcessCurveDisplay::Tag> ProcessCurveDisplay::tags() const
{
    std::vector<Tag> out;
    // Difference tags subtract from curve 0, so no tag is made until it has arrived.
    if (curves.empty() || curves[0].empty())
        return out;
    for (size_t j = 0; j < face.responseParts.size(); ++j)
    {
        const size_t k = j + 1;
        if (k >= curves.size() || curves[k].empty())
            continue;
        for (const auto& s : face.responseParts[j].tags)
        {
            const float lo = std::max(s.loHz, lowHz), hi = std::min(s.hiHz, highHz);
            // A difference tag is attached to curve 0, others to their part's curve. If the limits
            // leave no range, the tag stays at lo with 0 dB.
            Tag tag{s.label, lo, 0.0f, s.difference ? size_t{0} : k};
            if (hi >= lo)
            {
                // Starting below zero lets the first step win even on a flat curve. Later ones
                // must be strictly larger, so on a tie the lowest frequency keeps the tag.
                float best = -1.0f;
                // Steps of 2 % are even on the logarithmic axis, about 350 for the full range; hi
                // itself is tested only if a step lands on it.
                for (float f = lo; f <= hi; f *= tagScan)
                {
                    const float v =
                        s.difference ? responseAt(0, f) - responseAt(k, f) : responseAt(k, f);
                    if (std::abs(v) > best)
                    {
                        best = std::abs(v);
                        tag.hz = f;
                        tag.db = v;
                    }
                }
            }
            out.push_back(tag);
        }
    }
    return out;
}

juce::Rectangle<float> ProcessCurveDisplay::plotIn(juce::Rectangle<float> g)
{
    // Leaves 24 on the left for level labels, 14 below for frequency labels, 6 above and 4 on the
    // right: a 300 by 120 glass gives a plot of 272 by 100.
    return {g.getX() + 24.0f, g.getY() + 6.0f,
            shapes::atLeastZero(shapes::atLeastZero(g.getWidth() - 24.0f) - 4.0f),
            shapes::atLeastZero(shapes::atLeastZero(g.getHeight() - 14.0f) - 6.0f)};
}

float ProcessCurveDisplay::xFor(juce::Rectangle<float> p, float hz)
{
    // Each decade takes a third of the width, so 200 Hz lies one third across. Frequencies under
    // 20 Hz stop at the left edge, but those over 20 kHz land beyond the right one.
    return p.getX() + (std::log10(std::max(hz, lowHz)) - log20) * p.getWidth() / 3.0f;
}

float ProcessCurveDisplay::yFor(juce::Rectangle<float> p, float db) const
{
    // 0 dB is the centre line and plus or minus range() the edges. With a range of 12, a level of
    // 24 dB stops at 1.08 half heights, just outside the plot, so it leaves the picture instead of
    // running flat along the edge.
    return p.getCentreY() - std::clamp(db / range(), -overshoot, overshoot) * p.getHeight() / 2.0f;
}

template <typename Fn>
void ProcessCurveDisplay::responsePath(juce::Path& out, juce::Rectangle<float> r, Fn fn) const
{
    out.clear();
    const float rng = range();
    bool first = true;
    // The extra 0.1 keeps rounding in the repeated additions from losing a point that falls on the
    // right edge.
    for (float px = r.getX(); px <= r.getRight() + 0.1f; px += 1.5f)
    {
        const float t = std::clamp((px - r.getX()) / std::max(r.getWidth(), 1.0f), 0.0f, 1.0f);
        const float f = lowHz * std::pow(1000.0f, t);
        const float y = r.getCentreY() - std::clamp(fn(f), -overshoot * rng, overshoot * rng) *
                                             (r.getHeight() / 2.0f) / rng;
        if (first)
            out.startNewSubPath(px, y);
        else
            out.lineTo(px, y);
        first = false;
    }
}

void ProcessCurveDisplay::paintTitleRow(juce::Graphics& g, juce::Rectangle<float> row)
{
    const auto& t = theme();
    const auto f = draw::font(t, 8.5f, true, 0.18f);
    const juce::String name("PROCESS CURVE");
    draw::text(g, name, row, juce::Justification::centredLeft, t.displayInk, f);
    if (traceOn("traceSpectrum"))
    {
        const float from = row.getX() + f.getStringWidthFloat(name) + 22.0f;
        draw::text(g, "SPECTRUM POST",
                   {from, row.getY(), shapes::atLeastZero(row.getRight() - from), row.getHeight()},
                   juce::Justification::centredLeft,
                   t.traceB.interpolatedWith(juce::Colours::white, 0.55f), f);
    }
}

void ProcessCurveDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto p = plotIn(glassArea);
    // Leaves before anything is drawn when the margins have used up the glass.
    if (p.getWidth() <= 0.0f || p.getHeight() <= 0.0f)
        return;
    const float rng = range();

    for (const float f :
         {20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f})
    {
        const bool major = f == 100.0f || f == 1000.0f || f == 10000.0f;
        const float x = xFor(p, f);
        g.setColour(t.displayGrid.withMultipliedAlpha(major ? 1.0f : 0.5f));
        g.drawVerticalLine(juce::roundToInt(x), p.getY(), p.getBottom());
        // The 20 kHz label would reach 20 past the plot, where only 4 of glass remain, so boxes
        // are moved to stay inside.
        const auto box =
            shapes::keepInside({x - 20.0f, p.getBottom() + 2.0f, 40.0f, 11.0f}, glassArea);
        if (!box.isEmpty())
            drawGridLabel(g,
                          f < 1000.0f ? juce::String(static_cast<int>(f))
                                      : juce::String(static_cast<int>(f / 1000.0f)) + "k",
                          box, juce::Justification::centred);
    }
    for (const float level : {-rng, -rng / 2.0f, 0.0f, rng / 2.0f, rng})
    {
        const float y = yFor(p, level);
        g.setColour(t.displayGrid.withMultipliedAlpha(level == 0.0f ? 1.6f : 0.5f));
        g.drawHorizontalLine(juce::roundToInt(y), p.getX(), p.getRight());
        // Labels are whole numbers, so the half lines of an odd range carry a rounded value.
        const int v = juce::roundToInt(level);
        const auto box = shapes::keepInside({p.getX() - 24.0f, y - 6.0f, 20.0f, 12.0f}, glassArea);
        if (!box.isEmpty())
            drawGridLabel(g, (v > 0 ? "+" : "") + juce::String(v), box,
                          juce::Justification::centredRight);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        // Cuts off the overshoot and the wide strokes at the plot's edge; the saved state lifts
        // the clip again before the tags are drawn.
        g.reduceClipRegion(p.getSmallestIntegerContainer());

        if (trace.hasData && traceOn("traceSpectrum"))
        {
            path.clear();
            bool first = true;
            for (float px = p.getX(); px <= p.getRight() + 0.1f; px += 2.0f)
            {
                const float f = std::max(
                    lowHz *
                        std::pow(1000.0f, std::clamp((px - p.getX()) / std::max(p.getWidth(), 1.0f),
                                                     0.0f, 1.0f)),
                    lowHz);
                // The spectrum has a scale of its own, unrelated to range(): -6 dB is the top, -51
                // dB the middle and -96 dB the bottom.
                const float y = p.getY() + std::clamp((-6.0f - trace.at(f)) / 90.0f, 0.0f, 1.0f) *
                                               p.getHeight();
                if (first)
                    path.startNewSubPath(px, y);
                else
                    path.lineTo(px, y);
                first = false;
            }
            // The fill needs a closed shape, but closing path itself would make the stroke below
            // run down the sides and along the base.
            juce::Path area(path);
            area.lineTo(p.getRight(), p.getBottom());
            area.lineTo(p.getX(), p.getBottom());
            area.closeSubPath();
            g.setGradientFill(juce::ColourGradient(t.traceB.withAlpha(0.42f), 0.0f, p.getY(),
                                                   t.traceB.withAlpha(0.06f), 0.0f, p.getBottom(),
                                                   false));
            g.fillPath(area);
            g.setColour(t.traceB.interpolatedWith(juce::Colours::white, 0.55f).withAlpha(0.55f));
            g.strokePath(path, juce::PathStrokeType(0.8f));
        }

        // Part curves wait for curve 0 as well, even if they arrived first.
        if (!curves.empty() && !curves[0].empty())
        {
            if (traceOn("traceCurves"))
                for (size_t i = 1; i < curves.size(); ++i)
                {
                    if (curves[i].empty())
                        continue;
                    responsePath(path, p, [&](float f) { return responseAt(i, f); });
                    juce::Path dashed;
                    const float dashes[] = {5.0f, 4.0f};
                    // The dashes come back as outlines, which is why they are filled and not
                    // stroked.
                    juce::PathStrokeType(1.2f).createDashedStroke(dashed, path, dashes, 2);
                    g.setColour(
                        t.traceA.interpolatedWith(juce::Colours::white, 0.45f).withAlpha(0.75f));
                    g.fillPath(dashed);
                }
            // Drawn after the parts so that it lies over them; path is refilled here, so the
            // dashes must already be painted.
            responsePath(path, p, [&](float f) { return responseAt(0, f); });
            juce::Path area(path);
            // Closing along the 0 dB line makes boosts fill downwards and cuts fill upwards.
            area.lineTo(p.getRight(), yFor(p, 0.0f));
            area.lineTo(p.getX(), yFor(p, 0.0f));
            area.closeSubPath();
            g.setColour(t.traceA.withAlpha(0.12f));
            g.fillPath(area);
            g.setColour(t.traceA.withAlpha(0.22f));
            // A wide, faint stroke beneath the 2 wide line gives it a soft edge.
            g.strokePath(path, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
            g.setColour(t.traceA);
            g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
        }
    }

    // Switching this trace off hides the dashed parts and the tags; curve 0 stays.
    if (!traceOn("traceCurves"))
        return;
    const auto tagFont = tagLabelFont();
    for (const auto& placed : placeTags(p))
    {
        const auto& tag = placed.tag;
        const auto box = placed.box;
        g.setColour(juce::Colour(0xff0a0c0eu).withAlpha(0.85f));
        g.fillRoundedRectangle(box, 3.0f);
        g.setColour(t.traceA.withAlpha(0.9f));
        g.drawRoundedRectangle(box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, 13.0f,
                               3.0f, 1.0f);
        draw::text(g, tag.label, box, juce::Justification::centred, t.traceA.withAlpha(0.9f),
                   tagFont);
        // The line ends on the drawn curve, so its level is read again: for a difference tag, db
        // is a distance between two curves and not a height in the plot.
        const float y1 = yFor(p, responseAt(tag.curve, tag.hz));
        // The dotted line runs from 2 below the box to 3 above the curve, and is left out when the
        // curve passes behind or above the box.
        if (y1 - 3.0f > box.getBottom() + 2.0f)
        {
            g.setColour(t.traceA.withAlpha(0.35f));
            const float lx = std::round(placed.x);
            // Two on, two off; the last dot is shortened so that it does not pass the end.
            for (float y = box.getBottom() + 2.0f; y < y1 - 3.0f; y += 4.0f)
                g.fillRect(lx, y, 1.0f, std::min(2.0f, y1 - 3.0f - y));
        }
    }
}

juce::Font ProcessCurveDisplay::tagLabelFont() const
{
    return draw::font(theme(), 7.4f, true, 0.14f);
}

std::vector<ProcessCurveDisplay::PlacedTag>
ProcessCurveDisplay::placeTags(juce::Rectangle<float> p) const
{
    std::vector<PlacedTag> placed;
    const auto tagFont = tagLabelFont();
    for (const auto& tag : tags())
    {
        const float tw = tagFont.getStringWidthFloat(tag.label) + 14.0f;
        // This also keeps the limits of the box clamp below in order, as std::clamp needs the
        // lower one not to exceed the upper.
        if (tw > p.getWidth())
            continue; // cannot fit inside the plot
        // A tag marking a frequency beyond the plot stands at its edge.
        const float hx = std::clamp(xFor(p, tag.hz), p.getX(), p.getRight());
        juce::Rectangle<float> box{std::clamp(hx, p.getX() + tw / 2.0f, p.getRight() - tw / 2.0f) -
                                       tw / 2.0f,
                                   p.getY() + 2.0f, tw, tagHeight};
        // Each move restarts the search, since the new place may touch a box already checked.
        // Every move goes down by 18 and the placed boxes are finite, so it ends. Boxes are 14
        // high and keep 3 clear, so one step is enough to pass a neighbour in the row above.
        for (bool moved = true; moved;)
        {
            moved = false;
            for (const auto& other : placed)
                if (box.intersects(other.box.expanded(3.0f)))
                {
                    box.translate(0.0f, tagStep);
                    moved = true;
                    break;
                }
        }
        if (box.getBottom() > p.getBottom())
            continue; // stacked out of the plot: left out
        // hx is kept apart from the box, which may have been pushed inwards at an edge, so the
        // dotted line still drops at the tag's own frequency.
        placed.push_back({tag, box, hx});
    }
    return placed;
}

} // namespace qelmora::hw
