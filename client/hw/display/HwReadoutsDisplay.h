#pragma once

#include "client/hw/display/HwDisplay.h"

#include <functional>
#include <vector>

// Numbers instead of traces: the gain reduction with its held peak and the input and output
// levels of the taps, or, for a unit that describes readout lines, one row per line with a value
// computed from parameters and probe results. Message thread only; feed() allocates nothing.

namespace qelmora::hw
{

// One labelled number with its unit, taken from the top of area (which loses the row).
void readoutRow(juce::Graphics& g, const Theme& theme, juce::Rectangle<float>& area,
                const juce::String& label, const juce::String& value, const juce::String& unit,
                bool large);
// The footer line of the readouts kinds, at the bottom of bounds.
void readoutFooter(juce::Graphics& g, const Theme& theme, juce::Rectangle<float> bounds,
                   const juce::String& text);

class ReadoutsDisplay : public Display
{
public:
    struct Line
    {
        juce::String label;
        std::function<juce::String()> value;
    };

    explicit ReadoutsDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    float preferredWidth() const override { return 132.0f; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    // A number with one decimal, or the en dash at and below -119.
    static juce::String numberText(float v);

    std::function<juce::String()> footerText;
    std::vector<Line> lines;
    float grNow = 0.0f, grHold = 0.0f;
    float inLevelDb = -120.0f, outLevelDb = -120.0f;
    double holdSince = 0.0; // ms of the high-resolution counter

    static constexpr double holdMs = 3000.0;
    static constexpr double levelSeconds = 0.3;
};

} // namespace qelmora::hw
