#pragma once

#include "client/hw/display/HwSineCaptureDisplay.h"

// Bars of the captured fundamental and harmonics 2 to 10, -84..0 dB re the fundamental.

namespace qelmora::hw
{

class HarmonicBarsDisplay : public SineCaptureDisplay
{
public:
    explicit HarmonicBarsDisplay(const LookAndFeel& lf);

    float preferredWidth() const override { return 320.0f; }
    juce::String caption() const override { return "ADDED"; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    // Bar k (1 the fundamental) in a glass; empty when it has no bar.
    juce::Rectangle<float> barFor(juce::Rectangle<float> glassArea, int k) const;

    static constexpr float rangeDb = 84.0f;
};

} // namespace qelmora::hw
