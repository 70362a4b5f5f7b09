#pragma once

#include "client/hw/display/HwDisplay.h"

#include <array>
#include <utility>
#include <vector>

// The unit's measured response with the responses of the unit with one of its parts switched off,
// labelled tags at chosen frequencies of those curves, and a smoothed spectrum of the output
// underneath. The curves come from response probes (one per part plus one) through the display
// unit. Message thread only; the spectrum is analysed in place, so feed() allocates nothing.

namespace qelmora::hw
{

// The output spectrum in 60 bands spaced evenly in log frequency from 20 Hz to 20 kHz; the bands
// rise at once and fall by 12 dB per second.
class SpectrumTrace
{
public:
    static constexpr int numBands = 60;

    void feed(const UiFeed& feed);
    float at(float hz) const;
    static float centreHz(int band);

    std::array<float, numBands> bands{};
    double sampleRate = UiFeed::defaultSampleRate;
    bool hasData = false;

    static constexpr float fallDbPerSecond = 12.0f;

private:
    Spectrum spectrum;
    std::array<float, Spectrum::bins> binDb{};
};

class ProcessCurveDisplay : public Display
{
public:
    using Curve = std::vector<std::pair<float, float>>; // (Hz, dB), rising in Hz

    struct Tag
    {
        juce::String label;
        float hz = 0.0f;
        float db = 0.0f;
        size_t curve = 0;
    };

    ProcessCurveDisplay(const LookAndFeel& lf, const FaceSpec& faceSpec);

    void feed(const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    TraceKeys traceKeys() const override
    {
        return {{"SPECTRUM", "traceSpectrum"}, {"CURVES", "traceCurves"}};
    }
    juce::String caption() const override;
    void paintTitleRow(juce::Graphics& g, juce::Rectangle<float> row) override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;

    void setCurve(size_t index, Curve&& curve);
    bool hasCurves() const;
    float responseAt(size_t index, float hz) const;
    std::vector<Tag> tags() const;

    // Where the tags go on a plot: boxes kept inside it, stacked 18 px apart where they would
    // overlap; a tag that cannot fit is left out.
    struct PlacedTag
    {
        Tag tag;
        juce::Rectangle<float> box;
        float x = 0.0f; // of its leader
    };
    std::vector<PlacedTag> placeTags(juce::Rectangle<float> plot) const;

    // The plot inside a glass, and its mappings.
    static juce::Rectangle<float> plotIn(juce::Rectangle<float> glassArea);
    static float xFor(juce::Rectangle<float> plot, float hz);
    float yFor(juce::Rectangle<float> plot, float db) const;

    const FaceSpec& face;
    SpectrumTrace trace;
    std::vector<Curve> curves;

private:
    juce::Font tagLabelFont() const;
    float range() const noexcept { return face.eqRangeDb > 0.0f ? face.eqRangeDb : 18.0f; }
    template <typename Fn>
    void responsePath(juce::Path& p, juce::Rectangle<float> rect, Fn fn) const;

    juce::Path path; // rebuilt in place on every paint
};

} // namespace qelmora::hw
