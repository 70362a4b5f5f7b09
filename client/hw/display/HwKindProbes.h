#pragma once

#include "client/hw/display/HwDisplay.h"
#include "client/hw/display/HwProbe.h"
#include "client/hw/display/HwSineProbe.h"

#include <cstdint>
#include <memory>
#include <vector>

// The display unit's side of the display kinds this unit does not list: it wires each display the
// unit made to what it reads of the unit (the gain-reduction range, readout lines and footers),
// and runs the probes they need besides the curve probe: the sine probe for the sine-capture
// displays and "{@thd}" readout lines, and one response probe per process-curve part plus one.
//
// Message thread only. update() sends the current snapshot to each probe family whose last one
// differs and hands finished results to the displays; it allocates only when a result arrives.
// The probes go first when this goes, so their threads end before any display is deleted.

namespace qelmora::hw
{

class Processor;
class ProcessCurveDisplay;
class SineCaptureDisplay;

class KindProbes
{
public:
    KindProbes(Processor& processor, const std::vector<std::unique_ptr<Display>>& displays);
    ~KindProbes();

    // Whether there is any probe here to feed.
    bool active() const noexcept { return sineProbe != nullptr || !processProbes.empty(); }

    void update(const std::vector<float>& values, bool bypassed, double sampleRate);
    // Blocks with 20 ms sleeps until these probes have answered for the current parameters or
    // the deadline (high-resolution milliseconds) passes; false on a time-out.
    bool waitUntil(double deadlineMs, const std::vector<float>& values, bool bypassed,
                   double sampleRate);

    // The "{@thd}" text: the last capture's distortion, or "–" before the first.
    juce::String thdText() const;

    SineProbe* getSineProbe() const noexcept { return sineProbe.get(); }
    const SineCapture& getLastCapture() const noexcept { return lastCapture; }
    size_t numProcessProbes() const noexcept { return processProbes.size(); }
    ResponseProbe* getProcessProbe(size_t i) const noexcept { return processProbes[i].get(); }
    int sineRequests() const noexcept { return sineRequestCount; }
    int processRequests() const noexcept { return processRequestCount; }

private:
    // A snapshot as six-decimal numbers, the bypass and the rate; copied in place.
    struct Key
    {
        std::vector<std::int64_t> values;
        bool bypassed = false;
        double rate = 0.0;
        bool valid = false;

        bool assignIfDifferent(const std::vector<float>& v, bool b, double r);
    };

    void takeCapture();
    void takeProcessCurves();

    Processor& processor;
    std::vector<SineCaptureDisplay*> sineDisplays;
    ProcessCurveDisplay* processCurve = nullptr;
    std::vector<std::vector<size_t>> silenced; // per process probe, the indices set to 0

    SineCapture lastCapture, incomingCapture;
    Key sineKey, processKey;
    std::vector<std::vector<float>> processValues; // scratch, sized once
    std::vector<std::pair<float, float>> incomingCurve;
    int sineRequestCount = 0, processRequestCount = 0;

    // Last, so that they go first.
    std::unique_ptr<SineProbe> sineProbe;
    std::vector<std::unique_ptr<ResponseProbe>> processProbes;
};

} // namespace qelmora::hw
