/*
 * Draws a response curve over the input and output spectra, with a draggable node for each band
 * that is in and, where the glass is tall enough, a card of values per band. feed() turns the
 * sample history into two peak-hold arrays and asks for a repaint only when they move, while the
 * stored curve gives the nodes their height. Parameters are reached through the lookup passed to
 * setBands(): painting reads them afresh, and dragging writes them between a begin and an end
 * gesture. Drawing and mouse handling both take their geometry from plotArea(), so a change there
 * moves them together.
 */
#include "client/hw/display/HwEqCurveDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qelmora::hw
{

namespace
{
constexpr float decades = 3.0f; // 20 Hz to 20 kHz
constexpr float legendHeight = 16.0f, legendSpace = 30.0f;
constexpr float dbLabelWidth = 30.0f, scaleWidth = 34.0f, freqLabelHeight = 16.0f;
constexpr float cardGap = 26.0f; // between the plot's frequency labels and the band cards
constexpr float spectrumTopDb = -6.0f, spectrumSpanDb = 90.0f;
constexpr int spectrumStepPx = 2;
constexpr int smoothingTaps = 4; // each side: 2^(k/48) reaches 1/12 octave at k = 4
constexpr float smoothingDivisions = 48.0f;

const juce::Colour nodeFill{0xff0b0d10};

juce::String dbText(float x)
{
    // Small values are forced to zero so that -0.04 reads "0.0 dB" and not "-0.0 dB"; 0.3 reads
    // "+0.3 dB".
    const float shown = std::abs(x) < 0.05f ? 0.0f : x;
    return (x > 0.05f ? "+" : "") + juce::String(shown, 1) + " dB";
}

bool isKHz(const juce::RangedAudioParameter& p)
{
    // The label alone decides the unit. bandHz() multiplies by 1000 on this test and moveBand()
    // divides on it, so the two must keep using the same one.
    return p.getLabel() == "kHz";
}

void setPlain(juce::RangedAudioParameter& p, float plain)
{
    const auto& range = p.getNormalisableRange();
    // The mouse can ask for a value outside the parameter's range or between its steps, so the
    // value is made legal before it is normalised.
    p.setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(plain)));
}
} // namespace

EqCurveDisplay::EqCurveDisplay(const LookAndFeel& lf) : Display(lf, "Response", false)
{
    preHold.fill(Spectrum::floorDb);
    postHold.fill(Spectrum::floorDb);
}

EqCurveDisplay::~EqCurveDisplay()
{
    // A drag may still be open here, and the host needs an end for each begin. The parameters must
    // therefore outlive this display.
    endGestures();
}

Display::TraceKeys EqCurveDisplay::traceKeys() const
{
    return {{"PRE", "tracePre"}, {"POST", "tracePost"}, {"CURVE", "traceCurve"}};
}

juce::String EqCurveDisplay::caption() const
{
    return juce::String(juce::CharPointer_UTF8("\xc2\xb1")) +
           juce::String(juce::roundToInt(rangeDb)) + " dB";
}

void EqCurveDisplay::setBands(std::vector<FaceSpec::EqBand> newBands, float range,
                              Lookup parameterLookup)
{
    // An open drag belongs to the old bands' parameters, and its index would point into the new
    // list, so both are dropped before the bands are replaced.
    endGestures();
    dragBand = -1;
    bands = std::move(newBands);
    // A range of zero or less falls back to 18 dB, which also keeps yFor() from dividing by zero.
    rangeDb = range > 0.0f ? range : 18.0f;
    lookup = std::move(parameterLookup);
    repaint();
}

//==================================================================================================
// Analysis

void EqCurveDisplay::feed(const UiFeed& feed)
{
    // Taken before the early return, so a tick without fresh samples still updates the rate from
    // which spectrumPath() places the bins.
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : UiFeed::defaultSampleRate;
    if (feed.numFresh < 1 || feed.inMid == nullptr || feed.historySize < Spectrum::size)
        return;
    ++feedCount;

    analyser.analyse(feed.inMid, feed.historySize, pre);
    // Without an output signal the length passed is 0, so the analyser is not told of samples
    // behind a null pointer.
    analyser.analyse(feed.outMid, feed.outMid != nullptr ? feed.historySize : 0, post);
    // Silence, once the holds have fallen to the floor, draws the same traces again: no paint.
    bool moved = !hasSpectrum;
    for (size_t k = 1; k < static_cast<size_t>(bins); ++k) // bin 0 is never drawn
    {
        // A rise is taken at once, while a fall is limited to holdFallDb per analysed tick. A hold
        // at -20 dB with a new level of -60 dB goes to -20 - holdFallDb, and stops falling when it
        // meets the new level. Ticks that returned early do not lower the holds.
        const float preNext = std::max(preHold[k] - holdFallDb, pre[k]);
        const float postNext = std::max(postHold[k] - holdFallDb, post[k]);
        moved = moved || preNext != preHold[k] || postNext != postHold[k];
        preHold[k] = preNext;
        postHold[k] = postNext;
    }
    hasSpectrum = true;
    if (moved)
        repaintPlot();
}

void EqCurveDisplay::repaintPlot()
{
    // The traces' strokes reach a little past the plot's edges.
    repaint(plotArea().getSmallestIntegerContainer().expanded(2));
}

void EqCurveDisplay::resized()
{
    guides.invalidate();
}

float EqCurveDisplay::responseAt(float hz) const
{
    if (curve.empty())
        return 0.0f;
    // Outside the measured points the response is held flat at the nearest end. The search below
    // takes the first point at or above hz, so the points must be in ascending order of frequency.
    if (hz <= curve.front().first)
        return curve.front().second;
    for (size_t j = 1; j < curve.size(); ++j)
    {
        const auto [f1, d1] = curve[j];
        if (f1 >= hz)
        {
            const auto [f0, d0] = curve[j - 1];
            const float span = std::log(f1) - std::log(f0);
            // Neighbouring points whose logarithms round to the same number leave no span to
            // divide by. Written as a negation, the test also catches a NaN.
            if (!(span > 0.0f))
                return d1;
            // Linear in dB over the logarithm of frequency: between 100 Hz at 0 dB and 1000 Hz at
            // 6 dB, 316 Hz lies halfway and gives 3 dB.
            return d0 + (d1 - d0) * (std::log(hz) - std::log(f0)) / span;
        }
    }
    return curve.back().second;
}

//==================================================================================================
// Geometry

juce::Rectangle<float> EqCurveDisplay::stripArea() const
{
    const auto g = glass();
    // An empty strip means no cards, and plotArea() then gives their height to the plot.
    if (bands.empty() || g.getHeight() < minGlassForStrip)
        return {};
    return {g.getX(), g.getBottom() - stripHeight, g.getWidth(), stripHeight};
}

juce::Rectangle<float> EqCurveDisplay::plotArea() const
{
    auto area = glass();
    area.removeFromTop(std::min(legendSpace, area.getHeight()));
    const auto strip = stripArea();
    if (!strip.isEmpty())
    {
        const float bottom = strip.getY() - cardGap;
        area.setHeight(std::max(0.0f, bottom - area.getY()));
    }
    // Without cards, a glass of 400 by 200 loses 30 px to the legend, 16 to the frequency labels,
    // and 30 and 34 at the sides, which leaves a plot of 336 by 154. A glass too small for these
    // margins gives an empty plot, never a negative size.
    return {area.getX() + dbLabelWidth, area.getY(),
            std::max(0.0f, area.getWidth() - dbLabelWidth - scaleWidth),
            std::max(0.0f, area.getHeight() - freqLabelHeight)};
}

float EqCurveDisplay::xFor(float hz) const
{
    const auto p = plotArea();
    // Counts tenfold steps above lowHz, of which the plot's width holds three. With lowHz at 20,
    // 200 Hz gives 1 and lands a third of the way across. Frequencies beyond the limits land on
    // the edges.
    const float octaves = std::log10(std::clamp(hz, lowHz, highHz)) - std::log10(lowHz);
    return p.getX() + octaves * p.getWidth() / decades;
}

float EqCurveDisplay::yFor(float db) const
{
    const auto p = plotArea();
    // 0 dB is the middle of the plot. With a range of 18, +9 dB lies a quarter of the height above
    // it, and levels beyond the range stay on the edge, so a node there can still be seen and
    // grabbed.
    return p.getY() + p.getHeight() / 2.0f -
           std::clamp(db / rangeDb, -1.0f, 1.0f) * p.getHeight() / 2.0f;
}

float EqCurveDisplay::spectrumYFor(float db) const
{
    const auto p = plotArea();
    // The spectra have their own scale, independent of rangeDb: -6 dB at the top and -96 dB at the
    // bottom.
    return p.getY() + std::clamp((spectrumTopDb - db) / spectrumSpanDb, 0.0f, 1.0f) * p.getHeight();
}

//==================================================================================================
// Bands

juce::RangedAudioParameter* EqCurveDisplay::param(const juce::String& id) const
{
    // A band may leave a parameter id empty. That gives null here, and the callers test for it
    // instead of checking the ids.
    if (!lookup || id.isEmpty())
        return nullptr;
    return lookup(id);
}

float EqCurveDisplay::bandHz(const FaceSpec::EqBand& band) const
{
    if (auto* p = param(band.freqParam))
    {
        const float value = p->getValue();
        if (band.freqSteps.empty())
        {
            const float plain = p->convertFrom0to1(value);
            return isKHz(*p) ? plain * 1000.0f : plain;
        }
        const int n = static_cast<int>(band.freqSteps.size());
        // Picks the step nearest to the normalised value: with five steps, 0.5 * 4 selects index
        // 2. With a single step the factor is 1, so 0.6 would round to index 1, and the clamp
        // brings it back to 0. moveBand() writes the inverse of this mapping.
        const int i =
            std::clamp(juce::roundToInt(value * static_cast<float>(std::max(n - 1, 1))), 0, n - 1);
        return band.freqSteps[static_cast<size_t>(i)];
    }
    // A band without a frequency parameter stands at its fixed frequency, or at 1 kHz if it has
    // none.
    return band.defaultHz > 0.0f ? band.defaultHz : 1000.0f;
}

bool EqCurveDisplay::bandIn(const FaceSpec::EqBand& band) const
{
    // With no lookup there is nothing that could switch a band off, so each one counts as in.
    if (!lookup)
        return true;
    // A step of 0 Hz or less is the switch's off position, and it takes the band out whatever the
    // enable parameter says.
    if (!band.freqSteps.empty() && bandHz(band) <= 0.0f)
        return false;
    if (auto* enable = param(band.enableParam))
        return enable->getValue() >= 0.5f;
    return true;
}

int EqCurveDisplay::bandsShown() const
{
    return static_cast<int>(
        std::count_if(bands.begin(), bands.end(), [this](const auto& b) { return bandIn(b); }));
}

juce::Rectangle<float> EqCurveDisplay::nodeArea(int index) const
{
    // A node sits on the drawn curve: none while fewer than two points draw one.
    if (index < 0 || index >= static_cast<int>(bands.size()) || curve.size() < 2 ||
        !traceOn("traceCurve"))
        return {};
    const auto& band = bands[static_cast<size_t>(index)];
    if (!bandIn(band))
        return {};
    // The height is read from the curve and not from the band's gain parameter, so the node stays
    // on the drawn line even where other bands shape it too.
    const float hz = bandHz(band);
    return juce::Rectangle<float>(nodeSize, nodeSize).withCentre({xFor(hz), yFor(responseAt(hz))});
}

juce::String EqCurveDisplay::bandValue(const FaceSpec::EqBand& band) const
{
    const float hz = bandHz(band);
    if (hz <= 0.0f)
        return "OFF";
    if (hz < 1000.0f)
        return juce::String(juce::roundToInt(hz)) + " Hz";
    const float k = hz / 1000.0f;
    // The text always has a decimal point at this stage, so stripping zeros cannot eat into the
    // whole number: 1500 Hz goes from "1.50" to "1.5k Hz", and 10000 Hz from "10.0" over "10." to
    // "10k Hz".
    auto s = juce::String(k, k < 10.0f ? 2 : 1);
    while (s.endsWithChar('0'))
        s = s.dropLastCharacters(1);
    if (s.endsWithChar('.'))
        s = s.dropLastCharacters(1);
    return s + "k Hz";
}

juce::String EqCurveDisplay::bandDetail(const FaceSpec::EqBand& band) const
{
    if (!lookup)
        return {};
    const juce::String dot(juce::CharPointer_UTF8(" \xc2\xb7 "));
    // A band without a gain only tells whether it is in; its Q and bell settings are not shown.
    if (band.gainParam.isEmpty())
        return bandIn(band) ? "IN" : "OUT";

    juce::String s;
    if (auto* gain = param(band.gainParam))
    {
        if (band.gainIsDial)
        {
            if (!bandIn(band))
                return "OFF";
            // A dial's position is not a level in dB, so the level shown is read from the curve at
            // the band's frequency, followed by the dial's own text. Until there is a curve, only
            // the dial is shown.
            if (!curve.empty())
                s << dbText(responseAt(bandHz(band))) << dot;
            s << "DIAL " << gain->getCurrentValueAsText();
        }
        else
            s = dbText(gain->convertFrom0to1(gain->getValue()));
    }
    if (auto* q = param(band.qParam))
        s << dot << "Q " << q->getCurrentValueAsText();
    if (auto* bell = param(band.bellParam))
        s << dot << (bell->getValue() >= 0.5f ? "BELL" : "SHELF");
    return s;
}

void EqCurveDisplay::moveBand(int index, juce::Point<float> point)
{
    if (index < 0 || index >= static_cast<int>(bands.size()) || !lookup)
        return;
    const auto p = plotArea();
    if (p.isEmpty()) // no plot to place a node on, nothing to divide by
        return;
    const auto& band = bands[static_cast<size_t>(index)];

    if (auto* freq = param(band.freqParam))
    {
        // Clamped, so dragging past the side of the plot holds the frequency at its end. The next
        // line is the inverse of xFor().
        const float t = std::clamp((point.x - p.getX()) / p.getWidth(), 0.0f, 1.0f);
        const float hz = std::pow(10.0f, decades * t + std::log10(lowHz));
        if (!band.freqSteps.empty())
        {
            const int n = static_cast<int>(band.freqSteps.size());
            int best = -1;
            float bestDistance = 0.0f;
            for (int j = 0; j < n; ++j)
            {
                const float step = band.freqSteps[static_cast<size_t>(j)];
                // Off positions have no logarithm to compare, so dragging cannot select them.
                if (!(step > 0.0f))
                    continue;
                // Distance is a ratio, as on the screen. At 150 Hz, steps of 100 and 200 Hz would
                // tie in hertz, but the logarithms give 0.41 and 0.29, so 200 wins.
                const float distance = std::abs(std::log(step / hz));
                if (best < 0 || distance < bestDistance)
                {
                    best = j;
                    bestDistance = distance;
                }
            }
            // Treating a single step as two keeps the divisor at 1 instead of 0.
            if (best >= 0)
                freq->setValueNotifyingHost(static_cast<float>(best) /
                                            static_cast<float>(std::max(n, 2) - 1));
        }
        else
            setPlain(*freq, isKHz(*freq) ? hz / 1000.0f : hz);
    }

    if (auto* gain = param(band.gainParam))
    {
        const float half = p.getHeight() / 2.0f;
        // r is 1 at the top of the plot, 0 in the middle and -1 at the bottom. It runs on past
        // these values outside the plot, so both branches below limit the result themselves.
        const float r = (p.getY() + half - point.y) / half;
        if (band.gainIsDial)
        {
            const auto& range = gain->getNormalisableRange();
            // For a dial the height is a share of its travel and not a level: the middle of the
            // plot gives 0.5, the top 1.
            const float n = std::clamp(0.5f * r + 0.5f, 0.0f, 1.0f);
            gain->setValueNotifyingHost(range.convertTo0to1(range.convertFrom0to1(n)));
        }
        else
            setPlain(*gain, r * rangeDb);
    }
    // The node's x follows the parameter at the next paint, but its height changes only as the
    // curve under that frequency does.
    repaint();
}

//==================================================================================================
// Mouse

void EqCurveDisplay::mouseDown(const juce::MouseEvent& e)
{
    // A drag whose mouseUp has not arrived must be closed first, because the pointers that would
    // end it are overwritten below.
    endGestures();
    dragBand = -1;
    for (int i = 0; i < static_cast<int>(bands.size()); ++i)
    {
        const auto node = nodeArea(i);
        // The loop does not stop at the first hit: where nodes overlap the last one wins, which is
        // the one paintNodes() draws on top.
        if (!node.isEmpty() && node.expanded(nodeGrab).contains(e.position))
            dragBand = i;
    }
    if (dragBand >= 0 && lookup)
    {
        const auto& band = bands[static_cast<size_t>(dragBand)];
        // The pointers are kept for the whole drag, so the end reaches the very parameters that
        // got the begin, without another lookup.
        dragFreq = param(band.freqParam);
        dragGain = param(band.gainParam);
        // Called before the first begin, and only when there is a parameter to change.
        if (gestureStarting && (dragFreq != nullptr || dragGain != nullptr))
            gestureStarting();
        if (dragFreq != nullptr)
            dragFreq->beginChangeGesture();
        if (dragGain != nullptr)
            dragGain->beginChangeGesture();
    }
    repaint();
}

void EqCurveDisplay::mouseDrag(const juce::MouseEvent& e)
{
    if (dragBand >= 0)
        moveBand(dragBand, e.position);
}

void EqCurveDisplay::mouseUp(const juce::MouseEvent&)
{
    endGestures();
    dragBand = -1;
    repaint();
}

void EqCurveDisplay::mouseMove(const juce::MouseEvent& e)
{
    bool over = false;
    for (int i = 0; i < static_cast<int>(bands.size()) && !over; ++i)
    {
        const auto node = nodeArea(i);
        // This is the same grab area as in mouseDown(), so the hand shows exactly where a press
        // would take hold.
        over = !node.isEmpty() && node.expanded(nodeGrab).contains(e.position);
    }
    setMouseCursor(over ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void EqCurveDisplay::endGestures()
{
    if (dragFreq != nullptr)
        dragFreq->endChangeGesture();
    if (dragGain != nullptr)
        dragGain->endChangeGesture();
    // Cleared so that a repeated call does nothing. The destructor, setBands(), mouseDown() and
    // mouseUp() all call this without knowing whether a drag is open.
    dragFreq = dragGain = nullptr;
}

//==================================================================================================
// Drawing

void EqCurveDisplay::spectrumPath(juce::Path& path, const std::array<float, bins>& levels,
                                  juce::Rectangle<float> plot) const
{
    path.clear();
    const float binHz = static_cast<float>(sampleRate) / static_cast<float>(Spectrum::size);
    // Each bin's power once per path, not once per tap and pixel.
    for (size_t i = 0; i < levels.size(); ++i)
        powers[i] = std::pow(10.0f, levels[i] / 10.0f);
    auto power = [&](int i) { return powers[static_cast<size_t>(i)]; };
    // Frequency factors of the nine taps, from 2^(-1/12) = 0.944 to 2^(1/12) = 1.059. At 1000 Hz
    // the average runs from 944 to 1059 Hz, so the smoothing is equally wide anywhere on the
    // logarithmic axis.
    std::array<float, 2 * smoothingTaps + 1> spread{};
    for (int k = -smoothingTaps; k <= smoothingTaps; ++k)
        spread[static_cast<size_t>(k + smoothingTaps)] =
            std::pow(2.0f, static_cast<float>(k) / smoothingDivisions);
    bool first = true;
    for (float x = plot.getX(); x <= plot.getRight(); x += static_cast<float>(spectrumStepPx))
    {
        const float f =
            std::pow(10.0f, decades * (x - plot.getX()) / plot.getWidth() + std::log10(lowHz));
        double sum = 0.0;
        for (int k = -smoothingTaps; k <= smoothingTaps; ++k)
        {
            // The lower limit keeps out bin 0, which feed() does not update; the upper one keeps i
            // + 1 inside the array.
            const float b = std::clamp(f * spread[static_cast<size_t>(k + smoothingTaps)] / binHz,
                                       1.0f, static_cast<float>(bins - 2));
            const int i = static_cast<int>(b);
            const float t = b - static_cast<float>(i);
            // Power is averaged, not decibels, so peaks keep their weight: 0 dB and -20 dB average
            // to 0.505, about -3 dB, where averaging the decibels would give -10.
            sum += power(i) * (1.0f - t) + power(i + 1) * t;
        }
        const double mean = sum / (2 * smoothingTaps + 1);
        // The smallest mean is held at 1e-14, or -140 dB, because the logarithm of zero has no
        // finite value.
        const float db = static_cast<float>(10.0 * std::log10(std::max(mean, 1e-14)));
        const juce::Point<float> pt{x, spectrumYFor(db)};
        if (first)
            path.startNewSubPath(pt);
        else
            path.lineTo(pt);
        first = false;
    }
}

void EqCurveDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> gl)
{
    // What only the size, the range and the bands' presence change.
    std::uint32_t range = 0;
    // The exact bits of the range go into the key; converting it to an integer would make 18 and
    // 18.4 look the same.
    std::memcpy(&range, &rangeDb, sizeof(range));
    // Bit 0 holds the title flag, bits 1 to 19 the band count, capped to fit, and the range starts
    // at bit 20. Anything else the guides come to depend on has to enter the key, or a stale
    // drawing stays on screen.
    const auto key = static_cast<juce::int64>(range) << 20 |
                     static_cast<juce::int64>(std::min<size_t>(bands.size(), 0x7ffff)) << 1 |
                     (showTitle ? 1 : 0);
    guides.draw(g, getLocalBounds(), key, [this, gl](juce::Graphics& lg) { paintGuides(lg, gl); });
    const auto plot = plotArea();
    if (!plot.isEmpty() && g.clipRegionIntersects(plot.getSmallestIntegerContainer()))
        paintTraces(g, plot);
    paintNodes(g);
    // The repaint feed() asks for covers only the plot and a 2 px margin, so this test spares the
    // cards' text on those ticks.
    const auto strip = stripArea();
    if (!strip.isEmpty() && g.clipRegionIntersects(strip.getSmallestIntegerContainer()))
        paintCards(g, strip);
}

// Legend, grids and their labels, and the spectrum scale.
void EqCurveDisplay::paintGuides(juce::Graphics& g, juce::Rectangle<float> gl) const
{
    const auto& t = theme();
    const auto plot = plotArea();
    const auto white = juce::Colours::white;

    // Legend, whatever the trace switches say.
    {
        auto row = juce::Rectangle<float>(
            plot.getX(), gl.getY(), std::max(0.0f, gl.getRight() - plot.getX()), legendHeight);
        const auto f = draw::font(t, 8.5f, true, 0.18f);
        const struct
        {
            const char* text;
            juce::Colour colour;
            float gap;
        } items[] = {{"RESPONSE", t.displayInk, 26.0f},
                     {"EQ", t.traceA, 12.0f},
                     {"SPECTRUM POST", t.traceB.interpolatedWith(white, 0.55f), 12.0f},
                     {"PRE", t.displayInk.withMultipliedAlpha(0.55f), 0.0f}};
        for (const auto& item : items)
        {
            draw::text(g, item.text, row, juce::Justification::centredLeft, item.colour, f);
            // The advance is limited to the width that is left, so on a narrow glass the later
            // items run out of room instead of being placed past the edge.
            row.removeFromLeft(
                std::min(row.getWidth(), f.getStringWidthFloat(item.text) + item.gap));
        }
        draw::text(
            g, caption(),
            {gl.getX(), gl.getY(), std::max(0.0f, plot.getRight() - gl.getX()), legendHeight},
            juce::Justification::centredRight, t.displayInk.withMultipliedAlpha(0.8f),
            draw::font(t, 8.5f, false, 0.12f));
    }

    // Frequency grid.
    for (const int hz : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000})
    {
        const bool decade = hz == 100 || hz == 1000 || hz == 10000;
        const float x = static_cast<float>(juce::roundToInt(xFor(static_cast<float>(hz))));
        g.setColour(t.displayGrid.withMultipliedAlpha(decade ? 1.0f : 0.5f));
        g.fillRect(x, plot.getY(), 1.0f, plot.getHeight());
        const auto label = hz < 1000 ? juce::String(hz) : juce::String(hz / 1000) + "k";
        drawGridLabel(g, label, {x - 20.0f, plot.getBottom() + 3.0f, 40.0f, 12.0f},
                      juce::Justification::centred);
    }

    // Level grid.
    {
        // A wide range gets a line every 6 dB and a narrow one every 3: 18 gives -18, -12 and so
        // on up to +18, and 12 gives -12, -9 up to +12.
        const int step = rangeDb > 12.0f ? 6 : 3;
        const int r = static_cast<int>(rangeDb);
        for (int d = -r; r >= 0 && d <= r; d += step)
        {
            const float y = static_cast<float>(juce::roundToInt(yFor(static_cast<float>(d))));
            g.setColour(t.displayGrid.withMultipliedAlpha(d == 0 ? 1.6f : 0.5f));
            g.fillRect(plot.getX(), y, plot.getWidth(), 1.0f);
            drawGridLabel(g, (d > 0 ? "+" : "") + juce::String(d),
                          {plot.getX() - 30.0f, y - 7.0f, 25.0f, 14.0f},
                          juce::Justification::centredRight);
        }
    }

    // Spectrum scale.
    {
        const auto f = t.font(7.5f, false);
        // The fractions are the results of spectrumYFor(), such as (-6 + 48) / 90 = 0.4667 for -48
        // dB. A change of spectrumTopDb or spectrumSpanDb must be carried over to them.
        const std::pair<const char*, float> marks[] = {
            {"-24", 0.2f}, {"-48", 0.46666667f}, {"-72", 0.73333333f}};
        for (const auto& [text, at] : marks)
            draw::text(
                g, text,
                {plot.getRight() + 4.0f, plot.getY() + plot.getHeight() * at - 7.0f, 28.0f, 14.0f},
                juce::Justification::centredLeft, t.displayInk.withMultipliedAlpha(0.45f), f);
    }
}

// Spectra and the measured curve, clipped to the plot.
void EqCurveDisplay::paintTraces(juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto& t = theme();
    const auto white = juce::Colours::white;
    {
        // Restores the clip at the end of the block; otherwise it would also cut the nodes and
        // cards painted later.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(plot.getSmallestIntegerContainer());

        if (hasSpectrum)
        {
            if (traceOn("tracePost"))
            {
                spectrumPath(postPath, postHold, plot);
                // The fill uses a copy, because stroking the closed shape would also draw its
                // sides and bottom edge.
                postArea = postPath;
                postArea.lineTo(plot.getBottomRight());
                postArea.lineTo(plot.getBottomLeft());
                postArea.closeSubPath();
                g.setGradientFill(juce::ColourGradient(t.traceB.withAlpha(0.42f), 0.0f, plot.getY(),
                                                       t.traceB.withAlpha(0.06f), 0.0f,
                                                       plot.getBottom(), false));
                g.fillPath(postArea);
                g.setColour(t.traceB.interpolatedWith(white, 0.55f).withAlpha(0.55f));
                g.strokePath(postPath, juce::PathStrokeType(0.8f));
            }
            if (traceOn("tracePre"))
            {
                spectrumPath(prePath, preHold, plot);
                const float dashes[] = {2.0f, 2.0f};
                preDashes.clear();
                juce::PathStrokeType(0.8f).createDashedStroke(preDashes, prePath, dashes, 2);
                g.setColour(white.withAlpha(0.24f));
                g.fillPath(preDashes);
            }
        }

        if (curve.size() >= 2 && traceOn("traceCurve"))
        {
            curveArea.clear();
            curveLine.clear();
            // The area starts and ends on the 0 dB line, so the fill lies between that line and
            // the curve, above it for a boost and below it for a cut.
            curveArea.startNewSubPath(xFor(curve.front().first), yFor(0.0f));
            curveLine.startNewSubPath(xFor(curve.front().first), yFor(curve.front().second));
            for (const auto& [hz, db] : curve)
            {
                const juce::Point<float> pt{xFor(hz), yFor(db)};
                curveArea.lineTo(pt);
                // Compares addresses to skip the first point, which has already started the line.
                // This works only while the loop binds by reference; copies would never match.
                if (&hz != &curve.front().first)
                    curveLine.lineTo(pt);
            }
            curveArea.lineTo(xFor(curve.back().first), yFor(0.0f));
            curveArea.closeSubPath();
            g.setColour(t.traceA.withAlpha(0.10f));
            g.fillPath(curveArea);
            const auto joint = juce::PathStrokeType::curved;
            const auto ends = juce::PathStrokeType::rounded;
            // The wide, faint stroke goes first, so the narrow one lies on top of it and appears
            // to glow.
            g.setColour(t.traceA.withAlpha(0.22f));
            g.strokePath(curveLine, juce::PathStrokeType(5.0f, joint, ends));
            g.setColour(t.traceA);
            g.strokePath(curveLine, juce::PathStrokeType(2.1f, joint, ends));
        }
    }
}

// Nodes are not clipped to the plot.
void EqCurveDisplay::paintNodes(juce::Graphics& g) const
{
    const auto& t = theme();
    const auto white = juce::Colours::white;
    for (int i = 0; i < static_cast<int>(bands.size()); ++i)
    {
        const auto node = nodeArea(i);
        if (node.isEmpty())
            continue;
        const auto& band = bands[static_cast<size_t>(i)];
        const bool dragged = i == dragBand;
        g.setColour(nodeFill);
        g.fillEllipse(node);
        g.setColour(band.colour.withAlpha(dragged ? 1.0f : 0.95f));
        g.drawEllipse(node.reduced(0.8f), dragged ? 2.2f : 1.6f);
        draw::text(g, band.label, node, juce::Justification::centred,
                   band.colour.interpolatedWith(white, 0.25f), t.font(8.0f, true));
    }
}

void EqCurveDisplay::paintCards(juce::Graphics& g, juce::Rectangle<float> strip) const
{
    const auto& t = theme();
    const auto white = juce::Colours::white;
    const int n = static_cast<int>(bands.size());
    // Leaves 4 px at each end and 8 px between cards: four bands on 432 px get (432 - 8 - 24) / 4
    // = 100 px each. The divisor is not zero, since stripArea() is empty when there are no bands.
    const float w =
        (strip.getWidth() - 8.0f - 8.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
    const float h = strip.getHeight();
    for (int i = 0; i < n; ++i)
    {
        const auto& band = bands[static_cast<size_t>(i)];
        // A band that is out keeps its card, dimmed, although its node disappears.
        const float a = bandIn(band) ? 1.0f : 0.4f;
        const juce::Rectangle<float> card{strip.getX() + 4.0f + static_cast<float>(i) * (w + 8.0f),
                                          strip.getY(), w, h};

        g.setColour(white.withAlpha(0.02f));
        g.fillRoundedRectangle(card, 7.0f);
        g.setColour(white.withAlpha(0.07f));
        g.drawRoundedRectangle(card.getX() + 0.5f, card.getY() + 0.5f,
                               std::max(0.0f, card.getWidth() - 1.0f),
                               std::max(0.0f, card.getHeight() - 1.0f), 7.0f, 1.0f);

        g.setColour(band.colour.withMultipliedAlpha(a));
        g.drawEllipse(card.getX() + 13.7f, card.getY() + h / 2.0f - 10.3f, 20.6f, 20.6f, 1.4f);
        draw::text(
            g, band.label, {card.getX() + 13.0f, card.getY() + h / 2.0f - 11.0f, 22.0f, 22.0f},
            juce::Justification::centred, band.colour.withMultipliedAlpha(a), t.font(9.0f, true));

        const float colX = card.getX() + 46.0f;
        const float colW = std::max(0.0f, std::max(0.0f, w - 46.0f) - 6.0f);
        // Rows are filled from the top, so a low card loses the detail first, then the value. A
        // height of 68 leaves 44 after the margins: 12 for the name, 20 for the value and 12 for
        // the detail.
        const float rows = std::max(0.0f, h - 24.0f);
        const float nameH = std::min(rows, 12.0f);
        const float rest = rows - nameH;
        const float valueH = std::min(rest, 20.0f);
        const float detailH = rest - valueH;
        float y = card.getY() + 12.0f;

        draw::text(g, band.name.toUpperCase(), {colX, y, colW, nameH},
                   juce::Justification::centredLeft, t.displayInk.withMultipliedAlpha(a),
                   draw::font(t, 7.6f, true, 0.2f));
        y += nameH;

        g.setColour(t.displayValue.withMultipliedAlpha(a));
        g.setFont(t.font(13.0f, true));
        // Long text is squeezed to as little as 80 percent of its width before it is cut short;
        // the detail below may go down to 70.
        g.drawFittedText(bandValue(band),
                         juce::Rectangle<float>(colX, y, colW, valueH).toNearestInt(),
                         juce::Justification::centredLeft, 1, 0.8f);
        y += valueH;

        g.setColour(t.traceA.withMultipliedAlpha(a));
        g.setFont(draw::font(t, 9.0f, true, 0.04f));
        g.drawFittedText(bandDetail(band),
                         juce::Rectangle<float>(colX, y, colW, detailH).toNearestInt(),
                         juce::Justification::centredLeft, 1, 0.7f);
    }
}

} // namespace qelmora::hw
