/*
 * Keeps the gain reduction, its held peak and smoothed input and output levels from each feed, and
 * paints them as stacked rows of numbers. When lines is filled, feed() leaves those fields alone
 * and just asks for a repaint; paintGlass() then calls the value functions of the lines. Both
 * kinds share readoutRow(), which cuts its row off the area passed to it, so call order is screen
 * order.
 */
#include "client/hw/display/HwReadoutsDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
const juce::String enDash(juce::CharPointer_UTF8("\xe2\x80\x93"));
constexpr float largeRow = 54.0f, smallRow = 36.0f, labelRow = 12.0f;
} // namespace

void readoutRow(juce::Graphics& g, const Theme& theme, juce::Rectangle<float>& area,
                const juce::String& label, const juce::String& value, const juce::String& unit,
                bool large)
{
    // The label takes 12 px, which leaves 42 px of a large row or 24 px of a small one for the
    // number; when area runs short the row shrinks to what is left.
    auto row = area.removeFromTop(std::min(large ? largeRow : smallRow, area.getHeight()));
    draw::text(g, label, row.removeFromTop(std::min(labelRow, row.getHeight())),
               juce::Justification::centredLeft, theme.displayInk,
               draw::font(theme, 7.6f, true, 0.2f));

    const auto valueFont = theme.font(large ? 30.0f : 15.0f, true);
    const float w = valueFont.getStringWidthFloat(value);
    const juce::Rectangle<float> valueArea{row.getX(), row.getY(), std::max(w + 2.0f, 0.0f),
                                           row.getHeight()};
    // Four faint copies, each one pixel off, make a glow; they are drawn first so that they lie
    // beneath the value.
    if (large)
        for (const auto& [dx, dy] :
             {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}})
            draw::text(g, value, valueArea.translated(dx, dy), juce::Justification::centredLeft,
                       theme.traceA.withAlpha(0.18f), valueFont);
    draw::text(g, value, valueArea, juce::Justification::centredLeft,
               large ? theme.traceA : theme.displayValue, valueFont);
    draw::text(g, unit,
               {row.getX() + w + 5.0f, row.getY() + 0.3f * row.getHeight(),
                std::max(row.getWidth() - w - 5.0f, 0.0f), std::max(0.7f * row.getHeight(), 0.0f)},
               juce::Justification::centredLeft, theme.displayInk, theme.font(8.5f, false));
}

void readoutFooter(juce::Graphics& g, const Theme& theme, juce::Rectangle<float> bounds,
                   const juce::String& text)
{
    const auto inner = bounds.reduced(2.0f, 6.0f);
    const auto line = inner.withTrimmedTop(std::max(inner.getHeight() - labelRow, 0.0f));
    draw::text(g, text.toUpperCase(), line, juce::Justification::centredLeft,
               theme.displayInk.withMultipliedAlpha(0.8f), draw::font(theme, 7.6f, true, 0.2f));
}

ReadoutsDisplay::ReadoutsDisplay(const LookAndFeel& lf) : Display(lf, "Gain reduction", false) {}

juce::String ReadoutsDisplay::numberText(float v)
{
    // The level fields start at -120, 1 dB under this limit, so they show the dash until a signal
    // arrives; -118.9 is printed as digits.
    constexpr float dashBelow = -119.0f;
    return v <= dashBelow ? enDash : juce::String(v, 1);
}

void ReadoutsDisplay::feed(const UiFeed& feed)
{
    if (feed.numFrames <= 0 || feed.frames == nullptr)
        return;
    ++feedCount;
    if (!lines.empty())
    {
        repaint();
        return;
    }

    grNow = shapes::deepestReduction(feed.frames, feed.numFrames);

    const auto e = shapes::Energy::of(feed.frames, feed.numFrames);
    const float inTarget = e.samples < 1.0 ? shapes::meterFloorDb : e.inDb();
    const float outTarget = e.samples < 1.0 ? shapes::meterFloorDb : e.outDb();
    // Rises are taken at once and falls approach the target with a 0.3 s time constant at whatever
    // feed rate: with dt = 0.03 s, a is about 0.095, so -10 dB with a target of -40 dB becomes
    // about -12.9.
    const float a = 1.0f - std::exp(-feed.dt / static_cast<float>(levelSeconds));
    auto follow = [a](float& level, float target)
    { level = target > level ? target : level + a * (target - level); };
    follow(inLevelDb, inTarget);
    follow(outLevelDb, outTarget);

    const double now = juce::Time::getMillisecondCounterHiRes();
    // Reduction is negative, so smaller means deeper. After 3 s without a deeper value the hold
    // takes the present one, not the deepest of those 3 s: -6 held and -2 now gives -2.
    if (grNow < grHold || now - holdSince > holdMs)
    {
        grHold = grNow;
        holdSince = now;
    }
    repaint();
}

void ReadoutsDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    auto area = bounds.reduced(2.0f, 8.0f);
    if (lines.empty())
    {
        readoutRow(g, t, area, "GAIN REDUCTION", numberText(grNow), "dB", true);
        readoutRow(g, t, area, "PEAK GR", numberText(grHold), "dB", false);
        readoutRow(g, t, area, "INPUT", numberText(inLevelDb), "dBFS", false);
        readoutRow(g, t, area, "OUTPUT", numberText(outLevelDb), "dBFS", false);
    }
    else
    {
        bool first = true;
        for (const auto& line : lines)
        {
            const auto text = line.value ? line.value() : juce::String();
            // The last space parts number from unit: "4.5 ms" gives 4.5 and ms, while text without
            // a space is all number.
            const int blank = text.lastIndexOfChar(' ');
            const auto number = blank >= 0 ? text.substring(0, blank) : text;
            const auto unit = blank >= 0 ? text.substring(blank + 1) : juce::String();
            readoutRow(g, t, area, line.label.toUpperCase(), number, unit, first);
            first = false;
        }
    }
    if (footerText)
        readoutFooter(g, t, bounds, footerText());
}

} // namespace qelmora::hw
