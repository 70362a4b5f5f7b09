#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "client/hw/display/HwDisplay.h"
#include "client/hw/display/HwLayer.h"
#include "client/hw/display/HwProbe.h"
#include "client/hw/processor/HwUiFeed.h"
#include "client/hw/face/HwFaceControl.h"
#include "client/hw/face/HwFaceHost.h"
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/look/HwLookAndFeel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The panel under (or beside) the faceplate: one display per kind the unit lists, trace chips that
// switch their traces, a mode line, and a strip of controls for the parameters that have no
// faceplate control. It owns the probe threads that measure a private copy of the unit: whenever
// the parameter snapshot changes it sends the new one, and it takes finished results on later
// ticks, under the worker's lock, moving them out before any display is touched.
//
// Message thread only. feed() runs every UI tick and allocates nothing while the parameters stand
// still. Members go in reverse order, so every probe thread has ended (its worker's destructor
// joins it) before a display or control it might be answering for is deleted.

namespace qelmora::hw
{

class Processor;
class EqCurveDisplay;
class KindProbes;
class TransferDisplay;

class DisplayUnit : public juce::Component
{
public:
    struct TraceKey
    {
        juce::String label; // upper case
        juce::String key;   // the view property it switches
        juce::Rectangle<float> chip;
    };

    using Curve = std::vector<std::pair<float, float>>;
    using CurveProbe = BasicProbeWorker<Curve>;

    DisplayUnit(Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel,
                const FaceLayout& layout, const std::vector<DisplayKind>& kinds);
    ~DisplayUnit() override;

    void resized() override;
    void moved() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;

    bool wantsSamples() const;
    float preferredHeight() const;
    void feed(const UiFeed& feed);

    void updateCurve(double sampleRate);
    void takeCurve(Curve&& points);
    bool hasCurve() const;
    // Blocks (20 ms sleeps) until the probes have answered for the current parameters; for tests
    // and tools, never from a thread the probes need.
    bool waitForCurve(int timeoutMs);
    void toggleTrace(const juce::String& key);
    void setFinish(juce::Colour colour);

    juce::Rectangle<float> screenArea() const;
    juce::Rectangle<float> stripArea() const;

    // Bounds of displays side by side in a row: a positive preferred width is kept (as far as the
    // row still has room), the others share what is left after 22 px gaps; the middles of the
    // gaps go to dividersOut.
    static std::vector<juce::Rectangle<int>> layoutRow(juce::Rectangle<float> row,
                                                       const std::vector<float>& preferredWidths,
                                                       std::vector<float>& dividersOut);

    // Ids of the unit parameters that no layout control binds, in ParamSpec order.
    static juce::StringArray paramsOffPanel(const Processor& processor, const FaceLayout& layout);

    // The snapshot key of the current parameters at a rate: each normalised value with six
    // decimals and a comma, "B" or "-" for the bypass, then the rate.
    juce::String snapshotKey(double sampleRate) const;

    const std::vector<std::unique_ptr<Display>>& getDisplays() const noexcept { return displays; }
    const std::vector<std::unique_ptr<FaceControl>>& getAdvanced() const noexcept
    {
        return advanced;
    }
    const std::vector<TraceKey>& getTraces() const noexcept { return traces; }
    const juce::String& getModeLine() const noexcept { return modeLine; }
    juce::Colour getFinish() const noexcept { return finish; }
    const std::vector<float>& getDividers() const noexcept { return dividers; }
    CurveProbe* getCurveProbe() const noexcept { return curveProbe.get(); }
    EqCurveDisplay* getEqCurve() const noexcept { return eqCurve; }
    TransferDisplay* getTransfer() const noexcept { return transfer; }
    KindProbes* getKindProbes() const noexcept { return kindProbes.get(); }
    // The plate under the displays, drawn once per size, scale and finish.
    const Layer& getPlate() const noexcept { return plate; }
    // Requests sent to the curve probe so far.
    int curveRequests() const noexcept { return curveRequestCount; }

    bool sideBySide = false; // set by the editor when the unit stands beside the faceplate
    // What the window shows behind the unit (in the unit's coordinates), drawn into the plate
    // under its rounded corners: with it the unit is opaque, and nothing behind it paints again
    // when a display inside it repaints.
    std::function<void(juce::Graphics&)> paintBehind;
    void setPaintBehind(std::function<void(juce::Graphics&)> painter);
    // Draws the plate again on the next paint (what is behind it changed).
    void invalidatePlate();

    static constexpr double settleDefault = 0.3;
    static constexpr int waitStepMs = 20;

private:
    // A snapshot key kept as numbers: equal keys have equal texts. Compared and copied every tick
    // without allocating.
    struct Key
    {
        std::vector<std::int64_t> values; // six-decimal rounding, twice, plus the sign bit
        bool bypassed = false;
        double rate = 0.0;
        juce::String rateText;
        bool valid = false;

        bool sameAs(const Key& other) const noexcept;
    };

    void readSnapshot(double sampleRate);
    void buildStrip(const FaceLayout& layout);
    bool curveTargetHasPoints() const;
    juce::Colour inkColour() const;
    void paintPlate(juce::Graphics& g);
    void paintPlateFinish(juce::Graphics& g);
    void paintScrews(juce::Graphics& g);
    void paintEars(juce::Graphics& g);
    void paintBezel(juce::Graphics& g);
    void paintChips(juce::Graphics& g);
    void paintStripLabels(juce::Graphics& g);
    void paintStripValues(juce::Graphics& g);
    static juce::Rectangle<int> badgeArea(const FaceControl& c);

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;
    std::vector<std::unique_ptr<Display>> displays;
    std::vector<DisplayKind> displayKinds; // kind of each entry of displays
    std::vector<std::unique_ptr<FaceControl>> advanced;
    juce::String modeLine;
    juce::Colour finish;
    juce::StringArray groups;
    std::vector<float> dividers;
    std::vector<TraceKey> traces;
    Layer plate; // plate, screws, bezel and fixed labels
    std::unique_ptr<CurveProbe> curveProbe;
    EqCurveDisplay* eqCurve = nullptr;
    Key lastCurveKey;
    int curveRequestCount = 0;

    // Scratch of the snapshot, sized once: the values sent and their key.
    std::vector<float> snapshotValues;
    Key snapshot;
    Curve incoming;

    // The other kinds' wiring and probes; last, so that their threads end first.
    TransferDisplay* transfer = nullptr;
    std::unique_ptr<KindProbes> kindProbes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DisplayUnit)
};

// Expands "{id}" fields to a parameter's value text and "{id|a|b|...}" to the choice its
// normalised value selects; a field naming no parameter expands to nothing.
juce::String expandModeLine(const Processor& processor, const juce::String& text);

} // namespace qelmora::hw
