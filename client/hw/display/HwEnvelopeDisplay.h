#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>

// The last 240 ticks (eight seconds at 30 Hz) of the input and output peaks, with the threshold
// the unit's port reports. Message thread only; feed() writes into the rings and allocates
// nothing.

namespace qelmora::hw
{

class EnvelopeDisplay : public Display
{
public:
    static constexpr int ticks = 240;

    explicit EnvelopeDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    // y of a level in a glass of that bottom and height (-60..0 dB).
    static float yFor(float db, float bottom, float height) noexcept;
    // Entry j of a ring, 0 the oldest.
    float at(const std::array<float, ticks>& ring, int j) const noexcept
    {
        return ring[static_cast<size_t>((writeIndex + j) % ticks)];
    }

    std::array<float, ticks> inRing{}, outRing{};
    int writeIndex = 0;
    float thresholdDb = 0.0f;
    bool hasThreshold = false;

private:
    juce::Path path; // rebuilt in place on every paint
};

} // namespace qelmora::hw
