#pragma once

#include "client/hw/display/HwDisplay.h"
#include "client/hw/display/HwSineProbe.h"

// What the sine probe measured on a private copy of the unit, shown three ways (waveform,
// waveshaper, harmonic bars). The display unit copies every new capture in; the live input peak
// of the taps, falling with 0.3 s, places the waveshaper's operating point. Message thread only;
// feed() allocates nothing.

namespace qelmora::hw
{

class SineCaptureDisplay : public Display
{
public:
    SineCaptureDisplay(const LookAndFeel& lf, const juce::String& displayTitle);

    void feed(const UiFeed& feed) override;

    // A new capture from the display unit (the only place that allocates).
    void setCapture(const SineCapture& c);

    // 1.12 times the larger of the test amplitude and the output's largest magnitude.
    float waveScale() const noexcept;

    SineCapture capture;
    float livePeak = 0.0f;

    static constexpr float peakFallSeconds = 0.3f;

protected:
    juce::Path path; // rebuilt in place on every paint
};

} // namespace qelmora::hw
