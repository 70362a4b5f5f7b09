#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>

// A goniometer of the output: the newest 1024 samples with the side signal across and the mid
// signal up, so that mono draws a vertical line, over a bar and a caption with the balance of
// mid and side energy. Message thread only; feed() copies into its own buffers and allocates
// nothing.

namespace qelmora::hw
{

class StereoScopeDisplay : public Display
{
public:
    static constexpr int numSamples = 1024;

    explicit StereoScopeDisplay(const LookAndFeel& lf);

    void feed(const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    float preferredWidth() const override { return 210.0f; }
    TraceKeys traceKeys() const override { return {{"STEREO", "traceStereo"}}; }
    juce::String caption() const override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    struct Scope
    {
        float cx, cy, radius, barTop, barStrip;
    };
    static Scope scopeIn(juce::Rectangle<float> glassArea);
    // Where sample i lands in a scope.
    juce::Point<float> dotFor(const Scope& s, int i) const;

    std::array<float, numSamples> midBuf{}, sideBuf{};
    float msBalance = 0.0f;
    float scopeScale = 1.0f;
    bool hasData = false;
};

} // namespace qelmora::hw
