#pragma once

#include "client/hw/display/HwDisplay.h"

// A VU meter on the glass: a needle with mechanical ballistics over -20..+3, showing the input
// level, the gain reduction or the output level. Three chips under the scale switch what it
// shows; the choice is the view property "paneMeter", so it is saved with the host state.
// Message thread only; feed() allocates nothing.

namespace qelmora::hw
{

class NeedleDisplay : public Display
{
public:
    enum Mode
    {
        inputMode = 0,
        reductionMode = 1,
        outputMode = 2
    };

    NeedleDisplay(const LookAndFeel& lf, const juce::String& meterSource);

    void feed(const UiFeed& feed) override;
    float preferredWidth() const override { return 220.0f; }
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;
    void mouseDown(const juce::MouseEvent& e) override;

    int mode() const;
    juce::Rectangle<float> chipArea(int index) const;

    // 0 at -20 dB, 0.6857 at 0, 1 at +3.
    static float vuPosition(float db) noexcept;
    // Degrees from vertical of a needle position.
    static float angleDegrees(float position) noexcept { return 100.0f * position - 50.0f; }

    int defaultMode = reductionMode;
    float needlePos = 0.0f;
    float needleVel = 0.0f;

    static constexpr float vuOffsetDb = 18.0f; // 0 VU = -18 dBFS
    static constexpr float stiffness = 174.09981f, damping = 21.375397f;
    static constexpr float maxDt = 0.25f, stepSeconds = 0.002f;
    static constexpr float lowStop = -0.03f, highStop = 1.08f;
};

} // namespace qelmora::hw
