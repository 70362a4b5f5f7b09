#pragma once

#include "client/hw/display/HwDisplay.h"

#include <functional>

// One row per parameter the unit lists in readoutParams, with its current value text; the first
// row large. Message thread only.

namespace qelmora::hw
{

class ParamReadoutsDisplay : public Display
{
public:
    ParamReadoutsDisplay(const LookAndFeel& lf, const FaceSpec& faceSpec);

    void feed(const UiFeed& feed) override;
    float preferredWidth() const override { return 150.0f; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    // A value text split into its number and the parameter's unit label.
    static std::pair<juce::String, juce::String> splitValue(const juce::String& text,
                                                            const juce::String& label);

    std::function<juce::String()> footerText;
    const FaceSpec& face;
};

} // namespace qelmora::hw
