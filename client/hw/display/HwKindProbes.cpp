/*
 * Connects the displays to the unit's data and keeps background probes supplied with the current
 * parameters. The constructor finds each display's kind by cast, installs readout callbacks and
 * creates just the probes those displays need. After that update() is meant to be called
 * repeatedly: it compares the snapshot with a key per probe family, requests new work when the key
 * changed, and collects whatever has finished since. waitUntil() runs the same cycle in a blocking
 * loop. Display pointers are borrowed, so the displays must outlive their use here.
 */
#include "client/hw/display/HwKindProbes.h"

#include "client/hw/display/HwDisplayUnit.h"
#include "client/hw/display/HwGrHistoryDisplay.h"
#include "client/hw/display/HwParamReadoutsDisplay.h"
#include "client/hw/display/HwProcessCurveDisplay.h"
#include "client/hw/display/HwReadoutsDisplay.h"
#include "client/hw/display/HwSineCaptureDisplay.h"
#include "client/hw/processor/HwProcessor.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
const juce::String thdField("{@thd}");
const juce::String enDash(juce::CharPointer_UTF8("\xe2\x80\x93"));
constexpr double settleDefault = 0.3;
constexpr int waitStepMs = 20;

std::int64_t keyNumber(float v) noexcept
{
    // Six decimals, as the snapshot's text has them; non-finite values compare as their class.
    if (!std::isfinite(v))
        return std::isnan(v) ? INT64_MIN : (v < 0.0f ? INT64_MIN + 1 : INT64_MAX);
    // The doubled number leaves the lowest bit for the sign, which keeps 0 and -0 apart: 0.5
    // becomes 1000000, -0.5 becomes -999999, 0 stays 0 and -0 becomes 1.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v) * 1.0e6)) * 2 +
           (std::signbit(v) ? 1 : 0);
}
} // namespace

// Returns true, and stores the new snapshot, when anything differs from the stored one; the first
// call does so whatever the values are. Since the stored key changes only then, slow drift is
// measured from the last request and still triggers one once it shows in the sixth decimal.
bool KindProbes::Key::assignIfDifferent(const std::vector<float>& v, bool b, double r)
{
    bool same = valid && bypassed == b && rate == r && values.size() == v.size();
    for (size_t i = 0; same && i < v.size(); ++i)
        same = values[i] == keyNumber(v[i]);
    if (same)
        return false;
    values.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        values[i] = keyNumber(v[i]);
    bypassed = b;
    rate = r;
    valid = true;
    return true;
}

KindProbes::KindProbes(Processor& proc, const std::vector<std::unique_ptr<Display>>& displays)
    : processor(proc)
{
    const auto& face = processor.unitSpec.face;
    bool needSine = false;
    for (const auto& d : displays)
    {
        if (auto* gr = dynamic_cast<GrHistoryDisplay*>(d.get()))
        {
            gr->fixedRangeDb = face.grRangeDb;
            if (face.grRangeDb > 0.0f)
                gr->rangeDb = face.grRangeDb;
            gr->repaint();
        }
        if (auto* r = dynamic_cast<ReadoutsDisplay*>(d.get()))
        {
            if (face.readoutTemplate.isNotEmpty())
                r->footerText = [&p = processor, t = face.readoutTemplate]
                { return expandModeLine(p, t); };
            for (const auto& [label, text] : face.readoutLines)
            {
                // The callback reads thdText() each time it runs, so the line follows new captures
                // without being rebuilt. It holds this and the processor by reference, so it must
                // not run after either is gone.
                r->lines.push_back({label, [this, &p = processor, t = text]
                                    { return expandModeLine(p, t.replace(thdField, thdText())); }});
                needSine = needSine || text.contains(thdField);
            }
        }
        if (auto* pr = dynamic_cast<ParamReadoutsDisplay*>(d.get()))
            if (face.readoutTemplate.isNotEmpty())
                pr->footerText = [&p = processor, t = face.readoutTemplate]
                { return expandModeLine(p, t); };
        if (auto* s = dynamic_cast<SineCaptureDisplay*>(d.get()))
            sineDisplays.push_back(s);
        if (auto* pc = dynamic_cast<ProcessCurveDisplay*>(d.get()))
            processCurve = pc;
    }

    if (needSine || !sineDisplays.empty())
        sineProbe = std::make_unique<SineProbe>("hw sine probe", processor.unitSpec);

    if (processCurve != nullptr)
    {
        const double settle = face.settleSeconds > 0.0f ? face.settleSeconds : settleDefault;
        const auto& specs = processor.unitSpec.params;
        // Probe 0 measures the whole unit and probe c the unit with the parameters of part c - 1
        // at zero. Two response parts therefore make three probes, and silenced gets one list per
        // probe in the same order, the first one empty.
        for (size_t c = 0; c <= face.responseParts.size(); ++c)
        {
            auto probe = std::make_unique<ResponseProbe>("hw response probe", processor.unitSpec);
            probe->setSettleSeconds(settle);
            processProbes.push_back(std::move(probe));
            std::vector<size_t> off;
            if (c >= 1)
                for (size_t i = 0; i < specs.size(); ++i)
                    if (face.responseParts[c - 1].params.contains(specs[i].id))
                        off.push_back(i);
            silenced.push_back(std::move(off));
        }
        processValues.resize(processProbes.size());
    }
}

KindProbes::~KindProbes()
{
    // The threads end before the scratch they might still be answering for.
    processProbes.clear();
    sineProbe.reset();
}

juce::String KindProbes::thdText() const
{
    if (!lastCapture.hasWaveform())
        return enDash;
    const float thd = lastCapture.thdPercent;
    // Two decimals below 10 and one from there on: 3.456 reads "3.46 %" and 12.34 reads "12.3 %".
    return juce::String(thd, thd < 10.0f ? 2 : 1) + " %";
}

void KindProbes::takeCapture()
{
    if (sineProbe == nullptr || !sineProbe->take(incomingCapture))
        return;
    // Stored before the displays are told, since the readout lines take their distortion figure
    // from lastCapture.
    lastCapture = incomingCapture;
    for (auto* d : sineDisplays)
        d->setCapture(lastCapture);
}

void KindProbes::takeProcessCurves()
{
    // Probe j feeds curve j, so the display's curve order is the order in which the constructor
    // made the probes. Without a process-curve display there are no probes, and processCurve is
    // not touched.
    for (size_t j = 0; j < processProbes.size(); ++j)
        if (processProbes[j]->take(incomingCurve))
            processCurve->setCurve(j, std::move(incomingCurve));
}

void KindProbes::update(const std::vector<float>& values, bool bypassed, double sampleRate)
{
    if (sineProbe != nullptr)
    {
        if (sineKey.assignIfDifferent(values, bypassed, sampleRate))
        {
            sineProbe->request(values, sampleRate, bypassed);
            ++sineRequestCount;
        }
        // Collected even when nothing was requested, because an answer arrives some calls after
        // its request.
        takeCapture();
    }
    if (processCurve != nullptr)
    {
        if (processKey.assignIfDifferent(values, bypassed, sampleRate))
        {
            for (size_t c = 0; c < processProbes.size(); ++c)
            {
                auto& v = processValues[c];
                v.assign(values.begin(), values.end()); // same size every time: no allocation
                // The indices come from the unit's parameter list, so a shorter snapshot must be
                // guarded against.
                for (const size_t i : silenced[c])
                    if (i < v.size())
                        v[i] = 0.0f;
                processProbes[c]->request(v, sampleRate, bypassed);
            }
            ++processRequestCount;
        }
        takeProcessCurves();
    }
}

bool KindProbes::waitUntil(double deadlineMs, const std::vector<float>& values, bool bypassed,
                           double sampleRate)
{
    auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    if (processCurve != nullptr)
    {
        for (;;)
        {
            update(values, bypassed, sampleRate);
            const bool working = std::any_of(processProbes.begin(), processProbes.end(),
                                             [](const auto& p) { return p->isWorking(); });
            // Idle probes alone are not enough to stop: the display must also have received its
            // curves.
            if ((!working && processCurve->hasCurves()) || now() >= deadlineMs)
                break;
            juce::Thread::sleep(waitStepMs);
        }
        // A probe can finish between the collection in the loop and the isWorking() check; this
        // call picks up its result.
        update(values, bypassed, sampleRate);
        if (!processCurve->hasCurves())
            return false;
    }
    // Without a process-curve display this is the call that sends the sine request.
    update(values, bypassed, sampleRate);
    if (sineProbe != nullptr)
        for (;;)
        {
            if (now() >= deadlineMs)
                return false;
            // Read before hasResult(): a probe that finishes between the two calls costs one more
            // sleep, not a missed result.
            const bool working = sineProbe->isWorking();
            if (!working && sineProbe->hasResult())
            {
                takeCapture();
                break;
            }
            // An update() above may have taken the result already, leaving nothing in the probe;
            // the stored capture then ends the wait.
            if (!working && lastCapture.hasWaveform())
                break;
            juce::Thread::sleep(waitStepMs);
        }
    return true;
}

} // namespace qelmora::hw
