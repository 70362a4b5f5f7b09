#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>

// The spectrum of the newest output samples with bars at the fundamental (found between 40 Hz
// and 4 kHz) and its harmonics 2 to 10. Message thread only; the transform runs in place in the
// analyser's own buffer, so feed() allocates nothing.

namespace qelmora::hw
{

class HarmonicsDisplay : public Display
{
public:
    static constexpr int numHarmonics = 10;

    explicit HarmonicsDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    std::array<float, Spectrum::bins> binDb{};
    std::array<float, numHarmonics> harmonicDb{};
    double sampleRate = UiFeed::defaultSampleRate;
    float fundamentalHz = 0.0f; // 0: none

    static constexpr float silentDb = -70.0f; // a weaker peak is no fundamental

private:
    Spectrum spectrum;
    juce::Path path; // rebuilt in place on every paint
};

} // namespace qelmora::hw
