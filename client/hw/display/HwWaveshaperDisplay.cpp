/*
 * Plots the captured output against the captured input, so the unit's shaping appears as a curve
 * beside the dashed unity diagonal. squareIn() fixes the plot and map() places the curve and the
 * live dot with one scale for both axes. liveDot() picks a sample out of the same capture, so the
 * dot sits on the measured curve.
 */
#include "client/hw/display/HwWaveshaperDisplay.h"

#include "client/hw/display/HwDisplayShapes.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

WaveshaperDisplay::WaveshaperDisplay(const LookAndFeel& lf) : SineCaptureDisplay(lf, "Transfer") {}

juce::Rectangle<float> WaveshaperDisplay::squareIn(juce::Rectangle<float> g)
{
    // A 220 by 120 glass gives a side of 110, limited by the height.
    const float s = std::min(g.getHeight() - 10.0f, g.getWidth() - 16.0f);
    if (s <= 0.0f)
        return {};
    return juce::Rectangle<float>(s, s).withCentre(g.getCentre());
}

juce::Point<float> WaveshaperDisplay::map(juce::Rectangle<float> sq, float in, float out) const
{
    // An amplitude equal to waveScale() reaches the edge of the square on either axis.
    const float k = sq.getWidth() / 2.0f / waveScale();
    return {sq.getCentreX() + in * k, sq.getCentreY() - out * k};
}

std::pair<float, float> WaveshaperDisplay::liveDot() const
{
    if (!capture.hasWaveform())
        return {0.0f, 0.0f};
    // A peak louder than the captured sine has no matching sample, so the target stops at the
    // capture's amplitude.
    const float target = std::max(0.0f, std::min(capture.amplitude, livePeak));
    const size_t n = capture.input.size();
    size_t best = 0;
    // The capture holds two periods, so n / 8 is a quarter period, where the sine climbs from zero
    // to its peak: with 512 samples the search covers 0 to 64. On a tie the earlier sample stays.
    for (size_t j = 0; j <= n / 8 && j < n; ++j)
        if (std::abs(capture.input[j] - target) < std::abs(capture.input[best] - target))
            best = j;
    return {capture.input[best], capture.output[best]};
}

void WaveshaperDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& t = theme();
    const auto sq = squareIn(glassArea);
    if (sq.isEmpty())
        return;
    const float s = sq.getWidth();

    g.setColour(t.displayGrid);
    for (const float f : {0.25f, 0.75f})
    {
        g.drawVerticalLine(juce::roundToInt(sq.getX() + f * s), sq.getY(), sq.getBottom());
        g.drawHorizontalLine(juce::roundToInt(sq.getY() + f * s), sq.getX(), sq.getRight());
    }
    g.setColour(t.displayGrid.brighter(0.2f));
    g.drawVerticalLine(juce::roundToInt(sq.getCentreX()), sq.getY(), sq.getBottom());
    g.drawHorizontalLine(juce::roundToInt(sq.getCentreY()), sq.getX(), sq.getRight());

    path.clear();
    // Both axes share one scale, so this diagonal is where output equals input.
    path.startNewSubPath(sq.getBottomLeft());
    path.lineTo(sq.getTopRight());
    juce::Path dashed;
    const float dashes[] = {3.0f, 4.0f};
    juce::PathStrokeType(1.0f).createDashedStroke(dashed, path, dashes, 2);
    g.setColour(t.displayInk.withAlpha(0.3f));
    g.fillPath(dashed);

    if (capture.hasWaveform())
    {
        const auto& in = capture.input;
        const auto& out = capture.output;
        const size_t n = in.size();
        path.clear();
        path.startNewSubPath(map(sq, in[0], out[0]));
        if (n >= 2)
        {
            // The first half of the capture is one full period. Rising and falling halves are both
            // drawn, so a unit that shifts phase shows an open loop.
            for (size_t j = 1; j < n / 2; ++j)
                path.lineTo(map(sq, in[j], out[j]));
            // Back to the first sample, which closes the loop without a gap.
            path.lineTo(map(sq, in[0], out[0]));
        }
        g.setColour(t.traceA.withAlpha(0.25f));
        g.strokePath(path, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        g.setColour(t.traceA);
        g.strokePath(path, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }

    drawGridLabel(g, "IN", {sq.getRight() - 24.0f, sq.getBottom() - 12.0f, 22.0f, 12.0f},
                  juce::Justification::centredRight);
    drawGridLabel(g, "OUT", {sq.getX() + 2.0f, sq.getY(), 28.0f, 12.0f},
                  juce::Justification::centredLeft);

    // A linear peak, about -80 dB; at or below it the dot is left out instead of resting at the
    // centre.
    constexpr float visiblePeak = 0.0001f;
    if (capture.hasWaveform() && livePeak > visiblePeak)
    {
        const auto [din, dout] = liveDot();
        const auto c = map(sq, din, dout);
        g.setColour(t.traceA.withAlpha(0.3f));
        g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(c));
        g.setColour(juce::Colours::white);
        g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre(c));
    }
}

} // namespace qelmora::hw
