#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>

// The last 180 ticks (six seconds at 30 Hz) of the unit's gain reduction, hanging from the top of
// the plot, over two faint bands that follow the input and output peaks. The range is the unit's
// own when it gives one, else 20 dB, or 40 dB while a reduction deeper than 19 dB is in view.
// Message thread only; feed() writes into the rings and allocates nothing.

namespace qelmora::hw
{

class GrHistoryDisplay : public Display
{
public:
    static constexpr int ticks = 180;

    explicit GrHistoryDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;
    juce::String caption() const override { return "6 S"; }

    // The plot inside a glass rectangle; the right 34 px carry the dB labels, the bottom 14 px
    // the time labels.
    static juce::Rectangle<float> plotIn(juce::Rectangle<float> glassArea);
    // y of a reduction in a plot.
    float yFor(float reductionDb, juce::Rectangle<float> plot) const;
    // Entry j of a ring, 0 the oldest.
    static float at(const std::array<float, ticks>& ring, int writeIndex, int j) noexcept
    {
        return ring[static_cast<size_t>((writeIndex + j) % ticks)];
    }

    std::array<float, ticks> grRing{};
    std::array<float, ticks> inRing{}, outRing{};
    int writeIndex = 0;
    float rangeDb = 20.0f;
    float fixedRangeDb = 0.0f;

private:
    void paintBand(juce::Graphics& g, juce::Rectangle<float> plot,
                   const std::array<float, ticks>& ring, juce::Colour colour);

    juce::Path area, line; // rebuilt in place on every paint
};

} // namespace qelmora::hw
