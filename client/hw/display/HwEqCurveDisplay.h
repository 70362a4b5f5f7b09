#pragma once

#include "client/hw/display/HwDisplay.h"
#include "client/hw/display/HwLayer.h"

#include <array>
#include <utility>
#include <vector>

// The EQ curve: on a log-frequency plot from 20 Hz to 20 kHz, the unit's measured response (the
// display unit moves each new measurement of the response probe into `curve`), the input and
// output spectra of the audio taps with a falling peak hold, a draggable node per band that is on,
// and, on a tall glass, a card per band with its frequency and settings. Dragging a node sets the
// band's frequency and gain parameters inside one gesture each.
//
// Message thread only. feed() analyses in the preallocated buffers and allocates nothing.

namespace qelmora::hw
{

class EqCurveDisplay : public Display
{
public:
    using Curve = std::vector<std::pair<float, float>>; // (Hz, dB), ascending in Hz
    using Lookup = std::function<juce::RangedAudioParameter*(const juce::String& id)>;

    explicit EqCurveDisplay(const LookAndFeel& lf);
    ~EqCurveDisplay() override;

    void feed(const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    TraceKeys traceKeys() const override;
    void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) override;
    juce::String caption() const override;
    void resized() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;

    void setBands(std::vector<FaceSpec::EqBand> newBands, float range, Lookup parameterLookup);

    // The measured response at a frequency, interpolated in log frequency; 0 without a curve.
    float responseAt(float hz) const;

    juce::Rectangle<float> plotArea() const;
    juce::Rectangle<float> stripArea() const;
    float xFor(float hz) const;
    float yFor(float db) const;
    // Where the spectra draw a level: -6 dB at the plot top, -96 dB at its bottom.
    float spectrumYFor(float db) const;

    float bandHz(const FaceSpec::EqBand& band) const;
    bool bandIn(const FaceSpec::EqBand& band) const;
    int bandsShown() const;
    juce::Rectangle<float> nodeArea(int index) const;
    juce::String bandValue(const FaceSpec::EqBand& band) const;
    juce::String bandDetail(const FaceSpec::EqBand& band) const;
    void moveBand(int index, juce::Point<float> point);

    static constexpr int bins = Spectrum::bins;
    static constexpr float lowHz = 20.0f, highHz = 20000.0f;
    static constexpr float holdFallDb = 1.5f; // per analysed tick
    static constexpr float stripHeight = 74.0f, minGlassForStrip = 300.0f;
    static constexpr float nodeSize = 18.0f, nodeGrab = 4.0f;

    Spectrum analyser;
    std::array<float, bins> pre{};
    std::array<float, bins> post{};
    std::array<float, bins> preHold{};
    std::array<float, bins> postHold{};
    double sampleRate = UiFeed::defaultSampleRate;
    bool hasSpectrum = false;
    Curve curve;
    std::vector<FaceSpec::EqBand> bands;
    float rangeDb = 18.0f;
    Lookup lookup;
    // Called before a drag opens its gestures: the undo history's checkpoint.
    std::function<void()> gestureStarting;
    int dragBand = -1;

private:
    juce::RangedAudioParameter* param(const juce::String& id) const;
    void spectrumPath(juce::Path& path, const std::array<float, bins>& levels,
                      juce::Rectangle<float> plot) const;
    void paintGuides(juce::Graphics& g, juce::Rectangle<float> glassArea) const;
    void paintTraces(juce::Graphics& g, juce::Rectangle<float> plot);
    void paintNodes(juce::Graphics& g) const;
    void paintCards(juce::Graphics& g, juce::Rectangle<float> strip) const;
    // Asks for the plot again, where the spectra move.
    void repaintPlot();
    void endGestures();

    // The parameters whose gestures the current drag began.
    juce::RangedAudioParameter* dragFreq = nullptr;
    juce::RangedAudioParameter* dragGain = nullptr;
    // Reused by every paint so that a steady repaint does not allocate its paths again.
    juce::Path postPath, postArea, prePath, preDashes, curveArea, curveLine;
    mutable std::array<float, bins> powers{}; // scratch of spectrumPath
    Layer guides;
};

} // namespace qelmora::hw
