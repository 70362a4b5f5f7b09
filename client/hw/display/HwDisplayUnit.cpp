/*
 * Runs the display section of a unit: a row of displays, chips that switch their traces, and a
 * strip of controls for the parameters the panel leaves out. Each UI tick enters through feed(),
 * which compares the parameters with the last request, asks a background probe for a new curve
 * when they differ, and hands finished curves to the display that shows them. resized() places
 * everything and stores the rectangles that painting and mouse handling read later. Painting is
 * split in two: a cached plate for what changes seldom, and chips and value badges drawn afresh on
 * each paint.
 */
#include "client/hw/display/HwDisplayUnit.h"

#include "client/hw/display/HwEqCurveDisplay.h"
#include "client/hw/display/HwKindProbes.h"
#include "client/hw/display/HwTransferDisplay.h"
#include "client/hw/display/HwTransferProbe.h"
#include "client/hw/face/HwLearnMarks.h"
#include "client/hw/processor/HwProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qelmora::hw
{

namespace
{
constexpr float screenInset = 14.0f; // screen inside the rack ears
constexpr float rowInset = 14.0f;    // display row inside the screen, left and right
constexpr float rowTopInset = 8.0f;  // display row below the screen's top
constexpr float displayGap = 22.0f;  // between two displays
// chipPad covers the 15 px that paintChips() leaves before the label for the dot, and 7 px after
// it.
constexpr float chipHeight = 18.0f, chipGap = 10.0f, chipPad = 22.0f;
constexpr float labelSpace = 120.0f; // right end of the strip, for "ADVANCED"
constexpr float maxCell = 112.0f, groupGap = 18.0f;
// These margins apply to the side-by-side arrangement; the rack arrangement takes its insets from
// the theme's ear width and header.
constexpr float sideTop = 40.0f, sideMargin = 30.0f, sideBottom = 30.0f;
constexpr float knobRadius = 15.0f, leverRadius = 12.0f;
constexpr float stripColumn = 120.0f; // a strip control with its label and value badge

const juce::String dot(juce::CharPointer_UTF8(" \xc2\xb7 "));

juce::Font chipFont(const Theme& t)
{
    return draw::font(t, 8.5f, true, 0.2f);
}

// The six-decimal text of a float, as a number: a float times 10^6 is exact in a double, so
// rounding it the way the text does (to nearest, ties to even) gives the digits; the sign bit
// keeps "-0.000000" apart from "0.000000".
std::int64_t keyNumber(float v) noexcept
{
    // Values without six-decimal digits get numbers from the ends of the range: NaN the minimum,
    // plus infinity the maximum and minus infinity one less.
    if (!std::isfinite(v))
        return std::isnan(v) ? std::numeric_limits<std::int64_t>::min()
                             : std::numeric_limits<std::int64_t>::max() - (v < 0.0f ? 1 : 0);
    const double micro = std::nearbyint(static_cast<double>(v) * 1.0e6);
    // The result is doubled below, so micro has to stay under half the 64-bit range; 4.0e18
    // doubled is 8.0e18, which still fits.
    constexpr double limit = 4.0e18;
    if (std::abs(micro) >= limit)
        return std::numeric_limits<std::int64_t>::max() - 2 - (v < 0.0f ? 1 : 0);
    // The lowest bit carries the sign, so 0.5 becomes 1000000, -0.5 becomes -999999, 0.0 becomes 0
    // and -0.0 becomes 1.
    return static_cast<std::int64_t>(micro) * 2 + (std::signbit(v) ? 1 : 0);
}

// By the parameter or by the host (an LV2 host bypasses only through processBlockBypassed).
bool bypassOn(const Processor& p)
{
    return p.isBypassedNow();
}
} // namespace

//==================================================================================================
// Construction

DisplayUnit::DisplayUnit(Processor& proc, FaceHost& faceHost, const LookAndFeel& lf,
                         const FaceLayout& layout, const std::vector<DisplayKind>& kinds)
    : processor(proc), host(faceHost), lookAndFeel(lf), finish(lf.theme.panel)
{
    const auto& face = processor.unitSpec.face;
    // The callbacks hold a reference to the processor and not to this unit, so the processor must
    // outlive the displays they are bound to.
    auto viewGetter = [&p = processor](const juce::String& key, const juce::var& fallback)
    { return p.getViewProperty(juce::Identifier(key), fallback); };
    auto viewSetter = [&p = processor](const juce::String& key, const juce::var& value)
    { p.setViewProperty(juce::Identifier(key), value); };
    auto lookup = [&p = processor](const juce::String& id) -> juce::RangedAudioParameter*
    { return id.isEmpty() ? nullptr : p.parameterTree.getParameter(id); };

    juce::StringArray modeNames;
    bool anyGr = false, anySine = false;
    for (const auto kind : kinds)
    {
        auto d = makeDisplay(kind, lookAndFeel, face);
        // An unknown kind is skipped before anything is stored, which keeps displays and
        // displayKinds the same length and in the same order.
        if (d == nullptr)
            continue;
        // Readout panels add no name to the mode line in the header.
        if (kind != DisplayKind::readouts && kind != DisplayKind::paramReadouts)
            modeNames.add(d->title.toUpperCase());
        d->getView = viewGetter;
        if (auto* eq = dynamic_cast<EqCurveDisplay*>(d.get()))
        {
            eq->setBands(face.eqBands, face.eqRangeDb, lookup);
            eq->gestureStarting = [&p = processor] { p.undoHistory.gestureStarting(); };
        }
        d->findParam = lookup;
        d->setView = viewSetter;
        anyGr = anyGr || kind == DisplayKind::grHistory;
        anySine = anySine || kind == DisplayKind::waveform || kind == DisplayKind::harmonicBars;
        addAndMakeVisible(*d);
        displays.push_back(std::move(d));
        displayKinds.push_back(kind);
    }
    // A gain reduction history decides the chips even when a waveform or harmonic display is also
    // present.
    if (anyGr)
        traces = {{"INPUT", "traceIn", {}}, {"OUTPUT", "traceOut", {}}, {"GR", "traceGr", {}}};
    else if (anySine)
        traces = {
            {"INPUT", "traceIn", {}}, {"OUTPUT", "traceOut", {}}, {"HARMONICS", "traceHarm", {}}};

    // These plain pointers refer to objects owned by displays. With several displays of one type,
    // the last one is kept and is the one that receives the measured curve.
    for (auto& d : displays)
    {
        if (auto* eq = dynamic_cast<EqCurveDisplay*>(d.get()))
            eqCurve = eq;
        if (auto* tr = dynamic_cast<TransferDisplay*>(d.get()))
            transfer = tr;
    }
    // Built after the loop above because it is given the finished list of displays.
    kindProbes = std::make_unique<KindProbes>(processor, displays);

    // A transfer display takes the curve probe, so an EQ curve display beside it gets none.
    if (transfer != nullptr)
        curveProbe = std::make_unique<TransferProbe>("hw transfer probe", processor.unitSpec);
    else if (eqCurve != nullptr)
    {
        auto probe = std::make_unique<ResponseProbe>("hw response probe", processor.unitSpec);
        // A spec that gives no positive settling time gets settleDefault.
        probe->setSettleSeconds(face.settleSeconds > 0.0f ? face.settleSeconds : settleDefault);
        curveProbe = std::move(probe);
        // Replaces the chips and the mode names gathered above, so a unit with an EQ curve and no
        // transfer display reads RESPONSE and SPECTRUM whatever its displays are called.
        traces = {{"PRE", "tracePre", {}}, {"POST", "tracePost", {}}, {"CURVE", "traceCurve", {}}};
        modeNames = {"RESPONSE", "SPECTRUM"};
    }

    // Runs after the fixed sets are chosen. A key that is already listed is not added again,
    // because two chips with the same key would switch the same view property.
    for (const auto& d : displays)
        for (const auto& pair : d->traceKeys())
            if (std::none_of(traces.begin(), traces.end(),
                             [&](const auto& t) { return t.key == pair.second; }))
                traces.push_back({pair.first, pair.second, {}});

    modeLine = modeNames.joinIntoString(dot);
    buildStrip(layout);

    // Sized here so that the first tick already finds room for one value per unit parameter.
    const auto numParams = processor.unitParameters().size();
    snapshotValues.resize(numParams);
    snapshot.values.resize(numParams);
    lastCurveKey.values.resize(numParams);
}

DisplayUnit::~DisplayUnit() = default;

// Lists the parameters that no control of the layout is bound to, in the order of the spec. With
// parameters a, b and c and controls bound to b and "view:x", the result is a and c, since a
// "view:" binding names a view property and not a parameter.
juce::StringArray DisplayUnit::paramsOffPanel(const Processor& processor, const FaceLayout& layout)
{
    juce::StringArray bound;
    for (const auto& c : layout.controls)
        if (c.param.isNotEmpty() && !c.param.startsWith("view:"))
            bound.addIfNotAlreadyThere(c.param);
    juce::StringArray ids;
    for (const auto& spec : processor.unitSpec.params)
        if (!bound.contains(spec.id)) // exact and case-sensitive
            ids.add(spec.id);
    return ids;
}

// Makes one control for each parameter off the panel. advanced and groups grow together, as layout
// and painting look up the group of control i at index i.
void DisplayUnit::buildStrip(const FaceLayout& layout)
{
    const bool darkInk = draw::isBright(finish);
    for (const auto& id : paramsOffPanel(processor, layout))
    {
        const ParamSpec* spec = processor.paramSpec(id);
        ControlSpec c;
        // The prefix tells a strip control apart from a panel control that uses the bare parameter
        // id.
        c.id = "advanced." + id;
        c.param = id;
        // The label is the short label when there is one, otherwise the full name.
        c.label = (spec == nullptr                 ? id
                   : spec->shortLabel.isNotEmpty() ? spec->shortLabel
                                                   : spec->name)
                      .toUpperCase();
        const bool knob = spec == nullptr || spec->kind == ParamSpec::continuous;
        c.kind = knob ? ControlSpec::knob : ControlSpec::lever;
        // Centre and radius are equal, so the control fills a square of twice the radius with its
        // corner at the origin: 30 px for a knob.
        c.cx = c.cy = c.r = knob ? knobRadius : leverRadius;
        c.minAngle = -135.0f;
        c.maxAngle = 135.0f;
        if (spec != nullptr && spec->kind == ParamSpec::choice)
            c.labels = spec->choices;

        auto control = std::make_unique<FaceControl>(processor, host, lookAndFeel, c, false,
                                                     FaceControl::ImageLoader{});
        control->offPanel = true;
        // Choices become a row of segments and toggles a key; other kinds keep the mode that
        // FaceControl picked for them.
        if (spec != nullptr && spec->kind == ParamSpec::choice)
        {
            control->mode = FaceControl::Mode::segments;
            control->keyText = {};
        }
        else if (spec != nullptr && spec->kind == ParamSpec::toggle)
        {
            control->mode = FaceControl::Mode::key;
            control->keyText = spec->onText.isNotEmpty() ? spec->onText : juce::String("ON");
        }
        control->ink = darkInk ? juce::Colours::black : juce::Colours::white;
        control->pxScale = 1.0f;
        addAndMakeVisible(*control);
        advanced.push_back(std::move(control));
        groups.add(spec != nullptr ? spec->group : juce::String());
    }
}

//==================================================================================================
// Feeding and probes

bool DisplayUnit::wantsSamples() const
{
    return std::any_of(displays.begin(), displays.end(),
                       [](const auto& d) { return d->wantsSamples(); });
}

float DisplayUnit::preferredHeight() const
{
    // Without displays and strip controls there is no header either, and the unit takes no height.
    // Otherwise the sum matches the rack arrangement of screenArea() and stripArea(), where the
    // strip ends at the bottom edge.
    if (displays.empty() && advanced.empty())
        return 0.0f;
    const auto& t = lookAndFeel.theme;
    return t.unitHeader + (displays.empty() ? 0.0f : t.displayHeight) +
           (advanced.empty() ? 0.0f : t.advancedHeight);
}

void DisplayUnit::feed(const UiFeed& feed)
{
    // Comes before the displays are fed, so a curve that arrives in this tick is in place when
    // they do their work.
    updateCurve(feed.sampleRate);
    for (auto& d : displays)
        d->feed(feed);
    // A strip control that changed repaints itself; its label and value badge are the strip's.
    const auto strip = stripArea();
    for (auto& c : advanced)
        if (c->feed(feed))
        {
            const auto cx = static_cast<float>(c->getBounds().getCentreX());
            // The column covers the full strip height around the control. A control centred at x
            // 300 repaints from 240 to 360, which leaves its neighbours' columns alone where they
            // are far enough apart.
            repaint(juce::Rectangle<float>(cx - stripColumn / 2.0f, strip.getY(), stripColumn,
                                           strip.getHeight())
                        .getSmallestIntegerContainer());
        }
}

// The region under a control that its value badge is tested against before painting. The badge
// starts 2.5 px below the control and is 13 px high, so it ends within these 18 px.
juce::Rectangle<int> DisplayUnit::badgeArea(const FaceControl& c)
{
    // Wide enough for any value text under a strip knob.
    return {c.getBounds().getCentreX() - 60, c.getBottom(), 120, 18};
}

bool DisplayUnit::Key::sameAs(const Key& other) const noexcept
{
    // A key that is not valid equals nothing, not even itself, so an unset lastCurveKey leads to a
    // request. The rate is compared by its text.
    return valid && other.valid && bypassed == other.bypassed && values == other.values &&
           rateText == other.rateText;
}

// Reads the parameters once into two forms: snapshotValues holds the plain values that the probes
// are given, and snapshot holds the rounded numbers that decide whether a new request is needed.
void DisplayUnit::readSnapshot(double sampleRate)
{
    const auto& params = processor.unitParameters();
    snapshotValues.resize(params.size()); // the same size every tick: no allocation
    snapshot.values.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i)
    {
        const float v = params[i]->getValue();
        snapshotValues[i] = v;
        snapshot.values[i] = keyNumber(v);
    }
    snapshot.bypassed = bypassOn(processor);
    // Turning the rate into text builds a string, so it is done for the first snapshot and after a
    // change of rate, not on every tick.
    if (!snapshot.valid || snapshot.rate != sampleRate)
    {
        snapshot.rate = sampleRate;
        snapshot.rateText = juce::String(sampleRate);
    }
    snapshot.valid = true;
}

juce::String DisplayUnit::snapshotKey(double sampleRate) const
{
    // The text form of the same state: values 0.5 and 1 without bypass give "0.500000,1.000000,-"
    // followed by the rate. keyNumber() follows this text's rounding, so the two forms agree on
    // which values differ.
    juce::String key;
    for (const auto* p : processor.unitParameters())
        key << juce::String(p->getValue(), 6) << ",";
    key << (bypassOn(processor) ? "B" : "-") << juce::String(sampleRate);
    return key;
}

void DisplayUnit::updateCurve(double sampleRate)
{
    // With neither kind of probe at work, the parameters are not read at all.
    const bool kinds = kindProbes != nullptr && kindProbes->active();
    if (curveProbe == nullptr && !kinds)
        return;
    readSnapshot(sampleRate);
    // The kind probes are handed the state on every tick, whether it changed or not; the
    // comparison below guards curveProbe alone.
    if (kinds)
        kindProbes->update(snapshotValues, snapshot.bypassed, sampleRate);
    if (curveProbe == nullptr)
        return;
    // Changes too small to show in six decimals do not start a new measurement. Moving a value
    // from 0.5 to 0.5000001 leaves the key as it was.
    if (!snapshot.sameAs(lastCurveKey))
    {
        lastCurveKey = snapshot; // same sizes: copies in place
        curveProbe->request(snapshotValues, sampleRate, snapshot.bypassed);
        ++curveRequestCount;
    }
    // Whatever request it answers: the worker publishes only the newest, so a stale curve is
    // replaced on a later tick.
    if (curveProbe->take(incoming))
        takeCurve(std::move(incoming));
}

void DisplayUnit::takeCurve(Curve&& points)
{
    // Follows the choice made in the constructor: where a transfer display exists the curve probe
    // measures for it, so the EQ display is left untouched.
    if (transfer != nullptr)
    {
        transfer->measured = std::move(points);
        transfer->repaint();
        return;
    }
    if (eqCurve == nullptr)
        return;
    eqCurve->curve = std::move(points);
    eqCurve->repaint();
}

// Looks at the same display that takeCurve() writes to, in the same order of preference; the two
// have to change together.
bool DisplayUnit::curveTargetHasPoints() const
{
    if (transfer != nullptr)
        return !transfer->measured.empty();
    return eqCurve != nullptr && !eqCurve->curve.empty();
}

bool DisplayUnit::hasCurve() const
{
    return curveTargetHasPoints();
}

// Blocks the calling thread until the curve for the present parameters has arrived or the time is
// up. Returns false on a timeout, and true at once when no probe has anything to measure.
bool DisplayUnit::waitForCurve(int timeoutMs)
{
    // Before the host has set a sample rate, getSampleRate() is not positive and the default rate
    // stands in.
    const double rate =
        processor.getSampleRate() > 0.0 ? processor.getSampleRate() : UiFeed::defaultSampleRate;
    // One deadline covers both waits, so time spent on the kind probes is taken from what is left
    // for the curve.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    if (kindProbes != nullptr && kindProbes->active())
    {
        readSnapshot(rate);
        if (!kindProbes->waitUntil(deadline, snapshotValues, snapshot.bypassed, rate))
            return false;
    }
    // Sends the request if the state has changed, and may already take a finished curve.
    updateCurve(rate);
    if (curveProbe == nullptr)
        return true;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        // Read before take() on purpose. If the worker finishes between the two calls, working is
        // still true and the loop goes round once more; asked the other way round, an older curve
        // on the display could pass for the new one.
        const bool working = curveProbe->isWorking();
        if (!working && curveProbe->take(incoming))
        {
            takeCurve(std::move(incoming));
            return true;
        }
        // The worker is idle and has nothing to hand over, so the curve on the display is the
        // answer, for example when updateCurve() above has already taken it.
        if (!working && curveTargetHasPoints())
            return true;
        juce::Thread::sleep(waitStepMs);
    }
    return false;
}

//==================================================================================================
// Chips and finish

void DisplayUnit::toggleTrace(const juce::String& key)
{
    const juce::Identifier id(key);
    // A property that was never set counts as on, so the first click on a chip switches its trace
    // off.
    const bool on = static_cast<bool>(processor.getViewProperty(id, true));
    processor.setViewProperty(id, !on);
    repaint();
}

void DisplayUnit::mouseDown(const juce::MouseEvent& e)
{
    // Every chip under the mouse toggles: overlapping chips switch together.
    std::vector<juce::String> hit;
    for (const auto& t : traces)
        if (t.chip.contains(e.position))
            hit.push_back(t.key);
    // Toggling calls into the processor, so the keys are copied out first and the chips are not
    // being walked meanwhile.
    for (const auto& key : hit)
        toggleTrace(key);
}

void DisplayUnit::mouseMove(const juce::MouseEvent& e)
{
    const bool over = std::any_of(traces.begin(), traces.end(),
                                  [&](const auto& t) { return t.chip.contains(e.position); });
    setMouseCursor(over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void DisplayUnit::setFinish(juce::Colour colour)
{
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    // Weighted brightness of the colour, used as the grey that each channel is drawn towards. Pure
    // red has lum 0.2126, so red becomes 0.2126 + 0.7874 * 0.35, about 0.488, and green and blue
    // become about 0.138.
    const float lum = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    constexpr float keep = 0.35f; // of each channel's distance from grey
    auto towardGrey = [&](float c) { return std::clamp(lum + (c - lum) * keep, 0.0f, 1.0f); };
    finish = juce::Colour::fromFloatRGBA(towardGrey(r), towardGrey(g), towardGrey(b), 1.0f);

    const auto ink = draw::isBright(colour) ? juce::Colours::black : juce::Colours::white;
    for (auto& c : advanced)
    {
        c->ink = ink;
        c->repaint();
    }
    // The plate needs no explicit invalidation here, because paint() puts the finish into the key
    // it passes to the cache.
    repaint();
}

//==================================================================================================
// Layout

juce::Rectangle<float> DisplayUnit::screenArea() const
{
    // The one source for the screen's place: the layout, the strip and the bezel all start from
    // it, so a change here moves them together.
    const auto& t = lookAndFeel.theme;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float stripH = advanced.empty() ? 0.0f : t.advancedHeight;
    if (sideBySide)
    {
        // The screen takes the height that the margins and the strip leave. At a height of 400
        // without a strip that is 400 - 40 - 30 = 330, and never less than zero.
        const float screenH =
            displays.empty() ? 0.0f : std::max(0.0f, h - sideTop - sideBottom - stripH);
        return {sideMargin, sideTop, std::max(0.0f, w - 2.0f * sideMargin), screenH};
    }
    const float screenH = displays.empty() ? 0.0f : t.displayHeight;
    // The same inset is used on both sides, which centres the screen between the ears.
    const float x = t.earWidth + screenInset;
    return {x, t.unitHeader, std::max(0.0f, w - 2.0f * x), screenH};
}

juce::Rectangle<float> DisplayUnit::stripArea() const
{
    // The strip hangs directly below the screen. Without displays the screen has no height but
    // keeps its top, so the strip moves up to that line.
    const auto screen = screenArea();
    const float stripH = advanced.empty() ? 0.0f : lookAndFeel.theme.advancedHeight;
    return {screen.getX(), screen.getBottom(), screen.getWidth(), stripH};
}

void DisplayUnit::resized()
{
    // The cached plate contains the dividers and the strip labels, and both depend on positions
    // computed below.
    plate.invalidate();
    const auto& t = lookAndFeel.theme;
    const float width = static_cast<float>(getWidth());
    const auto screen = screenArea();

    // Displays, left to right.
    const juce::Rectangle<float> row{screen.getX() + rowInset, screen.getY() + rowTopInset,
                                     std::max(0.0f, screen.getWidth() - 2.0f * rowInset),
                                     std::max(0.0f, screen.getHeight() - 2.0f * rowTopInset)};
    std::vector<float> widths;
    widths.reserve(displays.size());
    for (const auto& d : displays)
        widths.push_back(d->preferredWidth());
    // Also refills dividers, which paintBezel() draws between the displays.
    const auto cells = layoutRow(row, widths, dividers);
    for (size_t i = 0; i < displays.size(); ++i)
        displays[i]->setBounds(cells[i]);

    // Chips from the right; the last key ends rightmost.
    {
        float right = sideBySide ? width - sideMargin : width - t.earWidth - 18.0f;
        const float top = sideBySide ? 16.0f : (t.unitHeader - chipHeight) / 2.0f;
        const auto f = chipFont(t);
        // Walks backwards because each chip is placed by its right edge. With right at 500 and
        // widths of 70 for the last and 60 for the one before, the chips span 430 to 500 and 360
        // to 420.
        for (auto it = traces.rbegin(); it != traces.rend(); ++it)
        {
            const float w = f.getStringWidthFloat(it->label) + chipPad;
            it->chip = {right - w, top, w, chipHeight};
            right -= w + chipGap;
        }
    }

    // Strip controls in cells, groups apart.
    if (!advanced.empty())
    {
        const auto strip = stripArea();
        const float n = static_cast<float>(advanced.size());
        // The cells share the width beside the "ADVANCED" label. A strip of 920 px with 10
        // controls gives 80 px each; with 4 controls it would be 200, so the limit of 112 applies.
        const float cell = std::min((strip.getWidth() - labelSpace) / n, maxCell);
        float x = strip.getX() + 8.0f;
        for (size_t i = 0; i < advanced.size(); ++i)
        {
            // The first control gets no step and no gap, as there is no earlier group to compare
            // it with.
            if (i >= 1)
            {
                x += cell;
                if (groups[static_cast<int>(i)] != groups[static_cast<int>(i) - 1])
                    x += groupGap;
            }
            auto& c = *advanced[i];
            const float cx = x + cell / 2.0f;
            juce::Rectangle<float> b;
            if (c.mode == FaceControl::Mode::key)
            {
                const float w = std::min(52.0f, cell - 8.0f);
                b = {cx - w / 2.0f, strip.getY() + 27.0f, w, 18.0f};
            }
            else if (c.mode == FaceControl::Mode::segments)
            {
                // Allows 24 px per choice and counts at least two. Four choices want 96 px, but in
                // a cell of 80 they get 72.
                const float choices = static_cast<float>(std::max(c.spec.labels.size(), 2));
                const float w = std::min(24.0f * choices, cell - 8.0f);
                b = {cx - w / 2.0f, strip.getY() + 27.0f, w, 18.0f};
            }
            else
            {
                const float side = 2.0f * c.spec.r;
                b = juce::Rectangle<float>(side, side).withCentre({cx, strip.getY() + 30.0f});
            }
            // Rounded outwards so that the whole-pixel bounds cover the computed box: 10.4 to 62.4
            // becomes 10 to 63. In a very narrow strip the box can turn negative, and the size is
            // then held at zero.
            const int left = static_cast<int>(std::floor(b.getX()));
            const int top = static_cast<int>(std::floor(b.getY()));
            const int right = static_cast<int>(std::ceil(b.getRight()));
            const int bottom = static_cast<int>(std::ceil(b.getBottom()));
            c.setBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
        }
    }
}

// Divides a row between displays of fixed width and displays that share the rest, a width of 0
// marking the latter. For a row of 600 from x 0 and widths {0, 150, 0}, the two gaps take 44, each
// flexible display gets (600 - 150 - 44) / 2 = 203, and the cells start at 0, 225 and 397 with
// dividers at 214 and 386. The cells come back in the order of the widths, one for each.
std::vector<juce::Rectangle<int>> DisplayUnit::layoutRow(juce::Rectangle<float> row,
                                                         const std::vector<float>& preferredWidths,
                                                         std::vector<float>& dividersOut)
{
    dividersOut.clear();
    std::vector<juce::Rectangle<int>> cells;
    if (preferredWidths.empty())
        return cells;
    float fixed = 0.0f;
    int flexible = 0;
    for (const float pw : preferredWidths)
    {
        if (pw > 0.0f)
            fixed += pw;
        else
            ++flexible;
    }
    const float n = static_cast<float>(preferredWidths.size());
    // Can be negative when the fixed displays fill the row; the limit applied to each cell turns
    // that into a width of zero.
    const float flexW = flexible > 0 ? (row.getWidth() - fixed - displayGap * (n - 1.0f)) /
                                           static_cast<float>(flexible)
                                     : 0.0f;
    float x = row.getX();
    for (size_t i = 0; i < preferredWidths.size(); ++i)
    {
        const float pw = preferredWidths[i];
        // No cell reaches past the end of the row: a display that does not fit is cut short, and
        // those after it get no width.
        const float w = std::max(0.0f, std::min(pw > 0.0f ? pw : flexW, row.getRight() - x));
        cells.emplace_back(juce::roundToInt(x), juce::roundToInt(row.getY()), juce::roundToInt(w),
                           juce::roundToInt(row.getHeight()));
        if (i + 1 < preferredWidths.size())
        {
            dividersOut.push_back(x + w + displayGap / 2.0f);
            // The gap shrinks to what is left, so x stops at the right edge and never passes it.
            x += w + std::min(displayGap, std::max(0.0f, row.getRight() - (x + w)));
        }
    }
    return cells;
}

//==================================================================================================
// Drawing

juce::Colour DisplayUnit::inkColour() const
{
    return juce::Colour(draw::isBright(finish) ? 0xff1f2124u : 0xffe4e7eau).withAlpha(0.82f);
}

void DisplayUnit::paint(juce::Graphics& g)
{
    // The low 32 bits hold the finish and bit 32 the arrangement, so a change of either gives a
    // different key.
    const auto key = static_cast<juce::int64>(finish.getARGB()) | (sideBySide ? 1LL << 32 : 0);
    plate.draw(g, getLocalBounds(), key, [this](juce::Graphics& lg) { paintPlate(lg); });
    // Chips and badges stay out of the cached plate because they follow view properties and
    // parameter values, which change without a resize or a new finish.
    paintChips(g);
    paintStripValues(g);
}

// Everything under the displays that only the size, the finish and the arrangement change.
void DisplayUnit::setPaintBehind(std::function<void(juce::Graphics&)> painter)
{
    paintBehind = std::move(painter);
    // The plate has rounded corners and does not fill its bounds by itself. An opaque component
    // must paint every pixel, so this relies on the painter covering the whole area first.
    setOpaque(paintBehind != nullptr);
    plate.invalidate();
    repaint();
}

void DisplayUnit::invalidatePlate()
{
    plate.invalidate();
    repaint();
}

void DisplayUnit::moved()
{
    // A painter's picture may depend on where the unit sits, so the cached copy is dropped after a
    // move. Without a painter the plate looks the same anywhere.
    if (paintBehind)
        invalidatePlate();
}

void DisplayUnit::paintPlate(juce::Graphics& g)
{
    // Layers go from back to front: the surroundings show at the rounded corners of the finish,
    // and the bezel and the labels lie on top of it.
    if (paintBehind)
        paintBehind(g);
    paintPlateFinish(g);
    if (sideBySide)
        paintScrews(g);
    else
        paintEars(g);
    const auto& t = lookAndFeel.theme;
    const juce::Rectangle<float> modeArea =
        sideBySide
            ? juce::Rectangle<float>{32.0f, 16.0f, 0.6f * static_cast<float>(getWidth()), 18.0f}
            : juce::Rectangle<float>{t.earWidth + 18.0f, 0.0f,
                                     0.6f * static_cast<float>(getWidth()), t.unitHeader};
    draw::text(g, modeLine, modeArea, juce::Justification::centredLeft, inkColour(),
               draw::font(t, 10.0f, true, 0.22f));
    paintBezel(g);
    paintStripLabels(g);
}

void DisplayUnit::paintPlateFinish(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float width = bounds.getWidth(), height = bounds.getHeight();
    const bool bright = draw::isBright(finish);

    g.setGradientFill(juce::ColourGradient(finish.brighter(bright ? 0.1f : 0.035f), 0.0f, 0.0f,
                                           finish.darker(0.16f), 0.0f, height, false));
    g.fillRoundedRectangle(bounds, 3.0f);

    // Brushed lines: the same pattern on every paint.
    {
        constexpr int brushSeed = 47;
        juce::Random random(brushSeed);
        for (int y = 0; y < getHeight(); y += 2)
        {
            g.setColour(
                (random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha(0.02f));
            g.fillRect(0.0f, static_cast<float>(y), width, 1.0f);
        }
    }

    g.setColour(juce::Colours::black.withAlpha(0.45f));
    // Inset by half a pixel, so that the 1 px outline lies wholly inside the bounds and is not
    // clipped at the edge.
    g.drawRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max(0.0f, width - 1.0f),
                           std::max(0.0f, height - 1.0f), 3.0f, 1.0f);
}

void DisplayUnit::paintScrews(juce::Graphics& g)
{
    // A screw is 10 px wide, so starting 20 px before the edge leaves the same 10 px margin as on
    // the left and top.
    const float r = static_cast<float>(getWidth()) - 20.0f;
    const float b = static_cast<float>(getHeight()) - 20.0f;
    for (const auto& [sx, sy] : {std::pair{10.0f, 10.0f}, {10.0f, b}, {r, 10.0f}, {r, b}})
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9dde1u), sx + 3.5f, sy + 3.0f,
                                               juce::Colour(0xff3a3d42u), sx + 10.0f, sy + 10.0f,
                                               true));
        g.fillEllipse(sx, sy, 10.0f, 10.0f);
        juce::Path slot;
        // The slot is built around the origin, turned there and then moved to the middle of the
        // screw; moving it first would swing it away from the centre.
        slot.addRectangle(-3.5f, -0.6f, 7.0f, 1.2f);
        slot.applyTransform(
            juce::AffineTransform::rotation(-0.61f).translated(sx + 5.0f, sy + 5.0f));
        g.setColour(juce::Colour(0xff2a2c2fu));
        g.fillPath(slot);
    }
}

void DisplayUnit::paintEars(juce::Graphics& g)
{
    const auto& t = lookAndFeel.theme;
    const float width = static_cast<float>(getWidth()), height = static_cast<float>(getHeight());
    const float ear = t.earWidth;
    g.setColour(juce::Colours::black.withAlpha(0.12f));
    const float top = 2.0f, bottom = height - 2.0f;
    // A unit less than 4 px high has no room for the lines.
    if (bottom > top)
    {
        g.drawVerticalLine(juce::roundToInt(ear), top, bottom);
        g.drawVerticalLine(juce::roundToInt(width - ear), top, bottom);
    }
    g.setColour(t.window);
    // Each ear gets two mounting slots of 20 by 10 px, centred across the ear at 18 and 82 percent
    // of the height.
    for (const float left : {ear / 2.0f - 10.0f, width - ear + ear / 2.0f - 10.0f})
        for (const float at : {0.18f, 0.82f})
            g.fillRoundedRectangle(left, at * height - 5.0f, 20.0f, 10.0f, 5.0f);
}

void DisplayUnit::paintBezel(juce::Graphics& g)
{
    const auto& t = lookAndFeel.theme;
    const auto screen = screenArea();
    const float glassH = std::max(0.0f, screen.getHeight() - 6.0f);
    // With no displays the screen has no height, and nothing of the bezel is drawn.
    if (screen.getWidth() <= 0.0f || glassH <= 0.0f)
        return;
    const float x = screen.getX(), y = screen.getY(), w = screen.getWidth();
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawRoundedRectangle(x - 1.5f, y - 1.5f, w + 3.0f, glassH + 3.0f, 10.0f, 1.0f);
    // The fill comes after the light outer line and covers its inner part; the black outline and
    // the top shadow then go over the fill.
    g.setGradientFill(juce::ColourGradient(t.displayGlass, x + w / 2.0f, y, t.displayBezel,
                                           x + w / 2.0f, y + glassH + 60.0f, true));
    g.fillRoundedRectangle(x, y, w, glassH, 9.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(x, y, w, glassH, 9.0f, 1.5f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.55f), 0.0f, y,
                                           juce::Colours::transparentBlack, 0.0f, y + 14.0f,
                                           false));
    g.fillRoundedRectangle(x, y, w, 14.0f, 9.0f);
    juce::Path glare;
    glare.addTriangle(x + 0.35f * w, y, x, y, x, y + 0.6f * glassH);
    g.setColour(juce::Colours::white.withAlpha(0.03f));
    g.fillPath(glare);
    for (const float dx : dividers)
    {
        juce::ColourGradient grad(juce::Colours::white.withAlpha(0.0f), 0.0f, y + 8.0f,
                                  juce::Colours::white.withAlpha(0.0f), 0.0f,
                                  y + screen.getHeight() - 8.0f, false);
        // Transparent at both ends and brightest halfway, so the divider fades out towards the top
        // and the bottom.
        grad.addColour(0.5, juce::Colours::white.withAlpha(0.09f));
        g.setGradientFill(grad);
        g.fillRect(dx, y + 8.0f, 1.0f, std::max(0.0f, screen.getHeight() - 16.0f));
    }
}

void DisplayUnit::paintChips(juce::Graphics& g)
{
    const auto& t = lookAndFeel.theme;
    const auto ink = inkColour();
    const auto cf = chipFont(t);
    for (const auto& chip : traces)
    {
        // Chips outside the region being repainted are skipped, with 3 px to spare on each side.
        if (!g.clipRegionIntersects(chip.chip.getSmallestIntegerContainer().expanded(3)))
            continue;
        const bool on =
            static_cast<bool>(processor.getViewProperty(juce::Identifier(chip.key), true));
        const juce::Rectangle<float> dotArea{chip.chip.getX() + 4.0f,
                                             chip.chip.getY() + chip.chip.getHeight() / 2.0f - 3.0f,
                                             6.0f, 6.0f};
        if (on)
        {
            g.setColour(t.accent.withAlpha(0.35f));
            // The halo is 11 px wide around a dot of 6 px, so it shows 2.5 px on every side. It is
            // drawn first to lie under the dot.
            g.fillEllipse(dotArea.getX() - 2.5f, dotArea.getY() - 2.5f, 11.0f, 11.0f);
            g.setColour(t.accent);
        }
        else
            g.setColour(juce::Colour(0xff3a3e44u));
        g.fillEllipse(dotArea);
        draw::text(g, chip.label,
                   {chip.chip.getX() + 15.0f, chip.chip.getY(),
                    std::max(0.0f, chip.chip.getWidth() - 15.0f), chip.chip.getHeight()},
                   juce::Justification::centredLeft, ink, cf);
    }
}

void DisplayUnit::paintStripLabels(juce::Graphics& g)
{
    // This text goes into the cached plate, so a label that could change at run time would also
    // need the plate invalidated.
    if (advanced.empty())
        return;
    const auto& t = lookAndFeel.theme;
    const auto ink = inkColour();
    const auto strip = stripArea();
    draw::text(
        g, "ADVANCED",
        {strip.getX() + strip.getWidth() - labelSpace, strip.getY(), 116.0f, strip.getHeight()},
        juce::Justification::centredRight, ink.withMultipliedAlpha(0.45f),
        draw::font(t, 7.6f, true, 0.3f));
    const auto labelFont = draw::font(t, 7.6f, true, 0.16f);
    for (size_t i = 0; i < advanced.size(); ++i)
    {
        const auto& c = *advanced[i];
        const auto b = c.getBounds().toFloat();
        const bool knob = c.mode == FaceControl::Mode::panel;
        // Knob labels sit at a fixed height in the strip, while the labels of keys and segments
        // are placed relative to the control's own box.
        const float labelY = knob ? strip.getY() + 9.0f : b.getY() - 8.0f;
        draw::text(g, c.spec.label, {b.getCentreX() - 55.0f, labelY - 5.0f, 110.0f, 10.0f},
                   juce::Justification::centred, ink, labelFont);
        // Draws a thin line where a new group begins, using the same test that makes resized() add
        // the group gap.
        if (i >= 1 && groups[static_cast<int>(i)] != groups[static_cast<int>(i) - 1])
        {
            g.setColour(ink.withMultipliedAlpha(0.25f));
            g.fillRect(b.getX() - 30.0f, strip.getY() + 12.0f, 1.0f,
                       std::max(0.0f, strip.getHeight() - 24.0f));
        }
    }
}

// The value badges under the strip's knobs: their texts follow the parameters.
void DisplayUnit::paintStripValues(juce::Graphics& g)
{
    const auto& t = lookAndFeel.theme;
    const auto badgeFont = t.font(8.4f, true);
    for (const auto& control : advanced)
    {
        const auto& c = *control;
        // Badges are for knobs; keys and segments are passed over.
        if (c.mode != FaceControl::Mode::panel)
            continue;
        auto* p = processor.parameterTree.getParameter(c.spec.param);
        const auto b = c.getBounds().toFloat();
        // Tested before the text is made, so a repaint of one column does not format the values of
        // all the others.
        if (p == nullptr || !g.clipRegionIntersects(badgeArea(c)))
            continue;
        const auto text = p->getCurrentValueAsText();
        const float bw = badgeFont.getStringWidthFloat(text) + 12.0f;
        const juce::Rectangle<float> badge{b.getCentreX() - bw / 2.0f, b.getBottom() + 2.5f, bw,
                                           13.0f};
        g.setColour(juce::Colour(0xff07080au));
        g.fillRoundedRectangle(badge, 3.0f);
        draw::text(g, text, badge, juce::Justification::centred, t.accent, badgeFont);
    }
}

void DisplayUnit::paintOverChildren(juce::Graphics& g)
{
    // Children are painted after paint(), so marks meant to lie on top of the controls have to be
    // drawn here. The plain pointers serve this one call, and ownership stays with advanced.
    std::vector<FaceControl*> controls;
    controls.reserve(advanced.size());
    for (auto& c : advanced)
        controls.push_back(c.get());
    paintLearnMarks(g, controls, host, lookAndFeel.theme);
}

//==================================================================================================

juce::String expandModeLine(const Processor& processor, const juce::String& text)
{
    // Copies the text and replaces each part in braces by a parameter's state: {id} gives the
    // parameter's own value text, and {id|A|B|C} picks one of the listed words.
    juce::String out;
    int p = 0;
    const int length = text.length();
    while (p < length)
    {
        const int open = text.indexOfChar(p, '{');
        const int close = open < 0 ? -1 : text.indexOfChar(open, '}');
        // Without a complete pair of braces the rest of the text is copied unchanged, including a
        // lone opening brace.
        if (open < 0 || close < 0)
        {
            out << text.substring(p);
            break;
        }
        out << text.substring(p, open);
        juce::StringArray pieces;
        pieces.addTokens(text.substring(open + 1, close), "|", "");
        // A part that names an unknown parameter is left out of the result without a substitute.
        if (!pieces.isEmpty())
            if (auto* param = processor.parameterTree.getParameter(pieces[0].trim()))
            {
                const int n = pieces.size();
                if (n < 2)
                    out << param->getCurrentValueAsText();
                else
                {
                    // Spreads the 0 to 1 value over the words. For {id|A|B|C}, n is 4, so a value
                    // of 0.5 gives round(0.5 * 2) = 1 and the word B. With a single word, n - 2 is
                    // 0 and that word is used for every value.
                    const int choice = std::clamp(
                        juce::roundToInt(param->getValue() * static_cast<float>(n - 2)), 0, n - 2);
                    out << pieces[1 + choice];
                }
            }
        // Continues after the closing brace in the source text, so braces inside an inserted value
        // are not expanded again.
        p = close + 1;
    }
    return out;
}

} // namespace qelmora::hw
