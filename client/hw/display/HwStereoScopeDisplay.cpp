/*
 * Turns the newest 1024 mid and side samples into a cloud of dots, a smoothed balance and a
 * drawing scale. feed() copies the samples and updates both values; paintGlass() and caption()
 * only read that state and show none of it until hasData is set. scopeIn() divides the glass
 * between the round scope and the bar below it, and dotFor() maps a sample into the scope.
 */
#include "client/hw/display/HwStereoScopeDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr float balanceRate = 4.0f; // 1 / 0.25 s
constexpr float scaleFallSeconds = 1.5f;
const juce::String minus(juce::CharPointer_UTF8("\xe2\x88\x92"));
} // namespace

StereoScopeDisplay::StereoScopeDisplay(const LookAndFeel& lf) : Display(lf, "Stereo", true) {}

void StereoScopeDisplay::feed(const UiFeed& feed)
{
    // Without fresh samples the balance and scale stand still; a history shorter than 1024 is
    // refused because first would be negative.
    if (feed.numFresh <= 0 || feed.outMid == nullptr || feed.outSide == nullptr ||
        feed.historySize < numSamples)
        return;
    ++feedCount;
    hasData = true;

    const int first = feed.historySize - numSamples;
    std::copy(feed.outMid + first, feed.outMid + feed.historySize, midBuf.begin());
    std::copy(feed.outSide + first, feed.outSide + feed.historySize, sideBuf.begin());
    double em = 0.0, es = 0.0;
    float p = 1e-6f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float m = midBuf[static_cast<size_t>(i)], s = sideBuf[static_cast<size_t>(i)];
        em += static_cast<double>(m) * m;
        es += static_cast<double>(s) * s;
        // The sum of magnitudes is never less than the point's distance from the centre, so
        // scaling by it keeps the dots inside the circle.
        p = std::max(p, std::abs(m) + std::abs(s));
    }
    // Mid alone gives +1, side alone -1 and equal energies 0; near silence the target is 0, which
    // also avoids dividing by zero.
    const float target = em + es > 1e-12 ? static_cast<float>((em - es) / (em + es)) : 0.0f;
    msBalance += (1.0f - std::exp(-balanceRate * feed.dt)) * (target - msBalance);
    // The scale rises at once so that it is never below the peak of the buffers, and falls with a
    // 1.5 s time constant.
    if (p > scopeScale)
        scopeScale = p;
    else
        scopeScale += (1.0f - std::exp(-feed.dt / scaleFallSeconds)) * (p - scopeScale);
    repaint();
}

juce::String StereoScopeDisplay::caption() const
{
    if (!hasData)
        return {};
    // Values that would print as 0.00 lose their sign: -0.004 gives 0.00, while -0.25 keeps its
    // minus.
    constexpr float zeroBelow = 0.005f;
    const float v = std::abs(msBalance) < zeroBelow ? 0.0f : msBalance;
    return (v > 0.0f   ? juce::String("+")
            : v < 0.0f ? minus
                       : juce::String()) +
           juce::String(std::abs(v), 2);
}

StereoScopeDisplay::Scope StereoScopeDisplay::scopeIn(juce::Rectangle<float> g)
{
    // A glass 210 wide and 200 high gives a 16 px strip starting at 184 and a radius of (184 - 6)
    // / 2 = 89; at 16 px or less the strip takes the whole height.
    const float bs = std::min(g.getHeight(), 16.0f);
    const float hs = g.getHeight() - bs;
    const float d = shapes::atLeastZero(std::min(hs, g.getWidth()) - 6.0f);
    return {g.getX() + g.getWidth() / 2.0f, g.getY() + hs / 2.0f, d / 2.0f, g.getY() + hs, bs};
}

juce::Point<float> StereoScopeDisplay::dotFor(const Scope& s, int i) const
{
    // A mono peak equal to the scale lands at 92% of the radius. The limit of 0.0001 stops near
    // silence from being magnified to fill the circle.
    const float k = 0.92f * s.radius / std::max(scopeScale, 0.0001f);
    // Side is (left - right) / 2: drawn leftwards, so that left-only material lies on the
    // diagonal under the "L" label and right-only under "R".
    return {s.cx - sideBuf[static_cast<size_t>(i)] * k, s.cy - midBuf[static_cast<size_t>(i)] * k};
}

void StereoScopeDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto s = scopeIn(glassArea);
    const float r = s.radius;

    if (r > 0.0f)
    {
        g.setColour(t.displayGrid.withMultipliedAlpha(1.4f));
        g.drawLine(s.cx - 0.7f * r, s.cy - 0.7f * r, s.cx + 0.7f * r, s.cy + 0.7f * r, 1.0f);
        g.drawLine(s.cx - 0.7f * r, s.cy + 0.7f * r, s.cx + 0.7f * r, s.cy - 0.7f * r, 1.0f);
        g.setColour(t.displayGrid);
        g.drawVerticalLine(juce::roundToInt(s.cx), s.cy - r, s.cy + r);
        g.drawHorizontalLine(juce::roundToInt(s.cy), s.cx - r, s.cx + r);
        const auto labelFont = t.font(7.6f, true);
        const auto ink = t.displayInk.withAlpha(0.7f);
        draw::text(g, "L", {s.cx - 0.78f * r - 6.0f, s.cy - 0.78f * r - 5.0f, 12.0f, 10.0f},
                   juce::Justification::centred, ink, labelFont);
        draw::text(g, "R", {s.cx + 0.78f * r - 6.0f, s.cy - 0.78f * r - 5.0f, 12.0f, 10.0f},
                   juce::Justification::centred, ink, labelFont);

        if (hasData && traceOn("traceStereo"))
        {
            g.setColour(t.traceB.brighter(0.3f).withAlpha(0.55f));
            // Draws 512 dots, though balance and scale use all 1024 samples.
            for (int i = 0; i < numSamples; i += 2)
                g.fillRect(juce::Rectangle<float>(1.4f, 1.4f).withCentre(dotFor(s, i)));
        }
    }

    const juce::Rectangle<float> q{glassArea.getX() + 6.0f, s.barTop + 6.0f,
                                   shapes::atLeastZero(glassArea.getWidth() - 12.0f),
                                   shapes::atLeastZero(s.barStrip - 12.0f)};
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.fillRoundedRectangle(q, 1.5f);
    g.setColour(t.displayInk.withAlpha(0.5f));
    g.fillRect(q.getCentreX() - 0.5f, q.getY() - 2.0f, 1.0f, q.getHeight() + 4.0f);
    if (hasData)
    {
        // A balance of -0.5 puts p at a quarter of the width; the fill runs between p and the
        // centre, whichever side p is on.
        const float p =
            q.getX() + (0.5f * std::clamp(msBalance, -1.0f, 1.0f) + 0.5f) * q.getWidth();
        const float lo = std::min(p, q.getCentreX()), hi = std::max(p, q.getCentreX());
        g.setColour(t.traceA);
        g.fillRoundedRectangle({lo, q.getY(), hi - lo, q.getHeight()}, 1.5f);
    }
}

} // namespace qelmora::hw
