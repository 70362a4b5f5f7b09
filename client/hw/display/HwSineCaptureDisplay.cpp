/*
 * Holds the latest sine capture and a decaying live input peak, and asks for a repaint after each
 * update.
 */
#include "client/hw/display/HwSineCaptureDisplay.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

SineCaptureDisplay::SineCaptureDisplay(const LookAndFeel& lf, const juce::String& displayTitle)
    : Display(lf, displayTitle, true)
{
    capture.harmonicsDb.fill(0.0f);
}

void SineCaptureDisplay::feed(const UiFeed& feed)
{
    if (feed.numFrames <= 0 || feed.frames == nullptr)
        return;
    ++feedCount;
    float p = 0.0f;
    for (int i = 0; i < feed.numFrames; ++i)
        p = std::max(p, feed.frames[i].inPeak);
    // A louder peak is taken at once; otherwise the old one decays to about 37% in 0.3 s.
    livePeak = std::max(livePeak * std::exp(-feed.dt / peakFallSeconds), p);
    repaint();
}

void SineCaptureDisplay::setCapture(const SineCapture& c)
{
    capture = c;
    repaint();
}

float SineCaptureDisplay::waveScale() const noexcept
{
    // The lower limit keeps the scale above zero for an empty capture, whose amplitude is 0.
    constexpr float headroom = 1.12f, least = 0.001f;
    float m = capture.amplitude;
    for (const float v : capture.output)
        m = std::max(m, std::abs(v));
    return std::max(headroom * m, least);
}

} // namespace qelmora::hw
