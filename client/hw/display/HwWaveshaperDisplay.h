#pragma once

#include "client/hw/display/HwSineCaptureDisplay.h"

#include <utility>

// Output against input over one period of the capture, with a dot at the operating point of the
// live input level.

namespace qelmora::hw
{

class WaveshaperDisplay : public SineCaptureDisplay
{
public:
    explicit WaveshaperDisplay(const LookAndFeel& lf);

    float preferredWidth() const override { return 220.0f; }
    juce::String caption() const override { return "TUBE"; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    // (input, output) of the capture sample nearest the live peak in the first quarter period.
    std::pair<float, float> liveDot() const;

    // The square plot centred in a glass; empty when the glass is too small.
    static juce::Rectangle<float> squareIn(juce::Rectangle<float> glassArea);
    juce::Point<float> map(juce::Rectangle<float> square, float in, float out) const;
};

} // namespace qelmora::hw
