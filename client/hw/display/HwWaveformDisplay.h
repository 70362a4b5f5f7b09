#pragma once

#include "client/hw/display/HwSineCaptureDisplay.h"

// Two periods of the captured output wave over the input wave.

namespace qelmora::hw
{

class WaveformDisplay : public SineCaptureDisplay
{
public:
    explicit WaveformDisplay(const LookAndFeel& lf);

    juce::String caption() const override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    static juce::Rectangle<float> plotIn(juce::Rectangle<float> glassArea);
    // Sample j of a wave of n samples in a plot.
    juce::Point<float> pointFor(juce::Rectangle<float> plot, size_t j, size_t n, float v) const;
};

} // namespace qelmora::hw
