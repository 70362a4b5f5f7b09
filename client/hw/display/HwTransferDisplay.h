#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The static input-to-output level curve of a dynamics unit on a square -60..0 dB plot: the curve
// the transfer probe measured, its knee as a dashed line, and the live (input, output) RMS levels
// of the last 90 louder ticks. The caption is the ratio read off the measured curve. Message
// thread only; feed() writes into the ring and allocates nothing.

namespace qelmora::hw
{

class TransferDisplay : public Display
{
public:
    using Point = std::pair<float, float>; // (input dB, output dB)
    static constexpr int ringSize = 90;

    explicit TransferDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;
    juce::String caption() const override { return measuredRatio(); }

    // The knee's input level, when the measured curve has one.
    std::optional<float> measuredThreshold() const;
    // "4.0:1", "12:1", "∞:1", or empty.
    juce::String measuredRatio() const;

    // The square plot inside a glass rectangle; empty when the glass is too small.
    static juce::Rectangle<float> squareIn(juce::Rectangle<float> glassArea);
    // A level mapped across (x) and up (y) in a square.
    static juce::Point<float> map(juce::Rectangle<float> square, float inDb, float outDb);

    std::array<Point, ringSize> points;
    int writeIndex = 0, pointCount = 0;
    std::vector<Point> measured;

    static constexpr float quietDb = -90.0f; // ticks below this add no point

private:
    juce::Path path; // rebuilt in place on every paint
};

} // namespace qelmora::hw
