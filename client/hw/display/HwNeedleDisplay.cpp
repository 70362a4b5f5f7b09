/*
 * Simulates a moving-coil meter that shows input level, output level or gain reduction on one VU
 * scale. feed() turns the newest frames into a target position and moves a damped spring towards
 * it, leaving the result in needlePos for paintGlass() to draw. The mode is read through getView
 * on each feed and paint, and a click on a chip writes it through setView, so the selection lives
 * outside this class. Without a getView callback the mode given by the constructor's meterSource
 * applies.
 */
#include "client/hw/display/HwNeedleDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
const char* const modeNames[] = {"IN", "GR", "OUT"};
// Made once: a key built from a literal on every tick would allocate.
const juce::String& modeKey()
{
    static const juce::String key("paneMeter");
    return key;
}
constexpr float fullScale = 1.3125f; // +3 dB reads 1.0
} // namespace

NeedleDisplay::NeedleDisplay(const LookAndFeel& lf, const juce::String& meterSource)
    : Display(lf, "Meter", true), defaultMode(meterSource == "in"    ? inputMode
                                              : meterSource == "out" ? outputMode
                                                                     : reductionMode)
{
    // At rest a reduction meter stands at 0 dB, about 0.686 of the scale, and a level meter at 0,
    // the -20 dB mark. Starting there avoids a swing on the first feeds.
    needlePos = defaultMode == reductionMode ? vuPosition(0.0f) : 0.0f;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

float NeedleDisplay::vuPosition(float db) noexcept
{
    // Position is linear in amplitude, not in decibels, which crowds the low marks together: -20
    // dB gives 0, 0 dB gives 0.9 / 1.3125 = 0.686. Lower levels come out negative and are caught
    // by the stop in feed().
    return (std::pow(10.0f, db / 20.0f) - 0.1f) / fullScale;
}

int NeedleDisplay::mode() const
{
    if (!getView)
        return defaultMode;
    // The stored value comes from outside; the clamp keeps it a valid index into modeNames.
    return std::clamp(static_cast<int>(getView(modeKey(), defaultMode)), 0, 2);
}

juce::Rectangle<float> NeedleDisplay::chipArea(int index) const
{
    const auto g = glass();
    // Three 30 px chips at a 36 px pitch are 102 px wide, so starting 51 px left of the centre
    // centres the row.
    return {g.getCentreX() - 51.0f + 36.0f * static_cast<float>(index), g.getBottom() - 16.0f,
            30.0f, 14.0f};
}

void NeedleDisplay::feed(const UiFeed& feed)
{
    const int m = mode();
    const bool frames = feed.numFrames > 0 && feed.frames != nullptr;
    // Stays 0 for a level mode without frames or samples, so the needle falls back to the -20 dB
    // mark. Reduction without frames aims at 0 dB instead.
    float target = 0.0f;
    if (m == reductionMode)
        target = vuPosition(frames ? shapes::deepestReduction(feed.frames, feed.numFrames) : 0.0f);
    else if (frames)
    {
        const auto e = shapes::Energy::of(feed.frames, feed.numFrames);
        if (e.samples >= 1.0)
        {
            const double r = std::sqrt((m == inputMode ? e.in : e.out) / e.samples);
            // Digital silence has no logarithm, so it takes the floor level.
            const float level =
                r > 0.0 ? shapes::amplitudeDb(r) + vuOffsetDb : shapes::meterFloorDb + vuOffsetDb;
            target = vuPosition(level);
        }
    }
    if (frames)
        ++feedCount;

    const float dt = std::clamp(feed.dt, 0.0f, maxDt);
    // The elapsed time is cut into equal steps no longer than stepSeconds, because one long step
    // could make the spring overshoot and diverge. A dt of 2.5 steps' length runs as three; a dt
    // of 0 runs one step of zero length, which moves nothing and avoids dividing by zero. Clamping
    // dt to maxDt bounds the loop after a stall.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / stepSeconds)));
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
    {
        // Velocity goes first and the position uses the new value; this order keeps the
        // oscillation steadier than updating both from the old state.
        needleVel += h * (stiffness * (target - needlePos) - damping * needleVel);
        needlePos += h * needleVel;
        if (needlePos < lowStop)
        {
            needlePos = lowStop;
            // Only the speed into the stop is removed, so the needle can leave it at once when the
            // target moves back.
            needleVel = std::max(needleVel, 0.0f);
        }
        if (needlePos > highStop)
        {
            needlePos = highStop;
            needleVel = std::min(needleVel, 0.0f);
        }
    }
    repaint();
}

void NeedleDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const float x = glassArea.getX(), y = glassArea.getY(), w = glassArea.getWidth();
    // The lowest 22 px are kept free for the chips.
    const float hs = shapes::atLeastZero(glassArea.getHeight() - 22.0f);
    const juce::Point<float> pivot{x + 0.5f * w, y + hs + 0.12f * hs};
    const float r = std::min(0.62f * w, 0.98f * hs);
    // Angle 0 points straight up and positive angles lean right; the cosine is negated because y
    // grows downwards.
    auto along = [&](float a, float radius)
    { return pivot + juce::Point<float>(std::sin(a), -std::cos(a)) * radius; };
    auto angleOf = [](float pos) { return juce::degreesToRadians(angleDegrees(pos)); };

    if (r > 0.0f)
    {
        const auto labelFont = t.font(8.0f, true);
        for (const float v : {-20.0f, -10.0f, -7.0f, -5.0f, -3.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f})
        {
            const float a = angleOf(vuPosition(v));
            const auto colour = v > 0.0f ? t.overRed : t.displayValue.withAlpha(0.75f);
            g.setColour(colour);
            g.drawLine({along(a, 0.86f * r), along(a, 0.94f * r)}, v == 0.0f ? 1.6f : 1.0f);
            if (v == -20.0f || v == -10.0f || v == -5.0f || v == -3.0f || v == 0.0f || v == 3.0f)
            {
                // A wide glass puts the end labels past its sides: they move in.
                const auto box = shapes::keepInside(
                    juce::Rectangle<float>(26.0f, 10.0f).withCentre(along(a, 1.03f * r)),
                    glassArea);
                if (!box.isEmpty())
                    draw::text(g, (v > 0.0f ? "+" : "") + juce::String(static_cast<int>(v)), box,
                               juce::Justification::centred, colour, labelFont);
            }
        }
        const float zero = angleOf(vuPosition(0.0f));
        juce::Path arc;
        arc.addCentredArc(pivot.x, pivot.y, 0.86f * r, 0.86f * r, 0.0f,
                          juce::degreesToRadians(-50.0f), zero, true);
        g.setColour(t.displayValue.withAlpha(0.5f));
        g.strokePath(arc, juce::PathStrokeType(1.0f));
        arc.clear();
        arc.addCentredArc(pivot.x, pivot.y, 0.86f * r, 0.86f * r, 0.0f, zero,
                          juce::degreesToRadians(50.0f), true);
        g.setColour(t.overRed);
        g.strokePath(arc, juce::PathStrokeType(2.0f));
    }

    draw::text(g, "VU",
               juce::Rectangle<float>(40.0f, 14.0f).withCentre({x + 26.0f, y + hs - 12.0f}),
               juce::Justification::centred, t.displayInk, t.font(11.0f, true));

    if (r > 0.0f)
    {
        juce::Graphics::ScopedSaveState state(g);
        // The pivot lies below the dial, at 1.12 of its height, so clipping hides the needle's
        // lower end and keeps it off the chips.
        g.reduceClipRegion(glassArea.withHeight(hs).getSmallestIntegerContainer());
        const auto tip = along(angleOf(needlePos), 0.95f * r);
        g.setColour(t.traceA.withAlpha(0.25f));
        g.drawLine({pivot, tip}, 4.0f);
        g.setColour(t.traceA);
        g.drawLine({pivot, tip}, 1.6f);
    }

    const int m = mode();
    draw::text(g, modeNames[m], {static_cast<float>(getWidth()) - 50.0f, 4.0f, 46.0f, 12.0f},
               juce::Justification::centredRight, t.displayInk, draw::font(t, 8.0f, true, 0.14f));

    const auto chipFont = draw::font(t, 7.4f, true, 0.14f);
    for (int i = 0; i < 3; ++i)
    {
        const auto chip = chipArea(i);
        if (i == m)
        {
            g.setColour(t.traceA);
            g.fillRoundedRectangle(chip, 4.0f);
        }
        else
        {
            g.setColour(juce::Colours::white.withAlpha(0.08f));
            g.drawRoundedRectangle(chip, 4.0f, 1.0f);
        }
        draw::text(g, modeNames[i], chip, juce::Justification::centred,
                   i == m ? t.onAccent : t.displayInk, chipFont);
    }
}

void NeedleDisplay::mouseDown(const juce::MouseEvent& e)
{
    for (int i = 0; i < 3; ++i)
        if (chipArea(i).expanded(3.0f).contains(e.position) && setView)
        {
            setView(modeKey(), i);
            repaint();
            return;
        }
}

} // namespace qelmora::hw
