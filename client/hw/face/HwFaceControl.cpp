/*
 * Runs one control of a faceplate: mouse and wheel input become changes of a parameter or a view
 * property, and host and audio state become what is shown. Input handlers work out a position from
 * 0 to 1; setPosition turns it into the bound value and setPlain writes a parameter. In the other
 * direction position and isLit read the binding back, feed moves meters and level lamps, and
 * refresh repaints only when the Shown snapshot has changed. A drag or a run of wheel steps holds
 * one gesture open, marked by dragging or wheelGesture, and the handlers keep those two from being
 * set together.
 */
#include "client/hw/face/HwFaceControl.h"

#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/face/HwNeedle.h"
#include "client/hw/processor/HwProcessor.h"
#include "client/hw/unit/HwParams.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{
namespace
{
using Kind = ControlSpec::Kind;

constexpr const char* viewPrefix = "view:";
constexpr float fullTravelPixels = 250.0f; // a drag at pxScale 0.5 moves full travel over this
constexpr float minTravelScale = 0.25f;    // floor of 2 x pxScale, so small faces stay usable
constexpr float horizontalWeight = 0.25f;  // sideways motion counts a quarter
constexpr float fineFactor = 0.1f;         // Shift
// Wheel steps are shares of the full travel for one unit of wheel delta.
constexpr float wheelStep = 0.12f;
constexpr float fineWheelStep = 0.02f;
// A knob answers up to 5 percent beyond its drawn radius.
constexpr float hitSlack = 1.05f;
constexpr float leverSweep = 70.0f; // degrees, -35 to +35
// Stands in for the logarithm of zero, which would be minus infinity.
constexpr float silenceDb = -120.0f;
constexpr float idleDb = -40.0f; // where a meter without signal points
// A parameter with more steps than this is not treated as a switch with separate positions.
constexpr int maxDiscreteSteps = 63;
constexpr int maxMaskSteps = 1 << 24; // beyond this a float index is no longer exact
// Normalised values are floats, so a button compares with its value within this margin.
constexpr float litTolerance = 0.001f;

// The nearest integer, ties to even; limited so that no float converts out of range.
int nearest(float x)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (!std::isfinite(x))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(x, -1.0e9f, 1.0e9f)));
}

float toRadians(float degrees)
{
    return juce::degreesToRadians(degrees);
}

// A view property as an integer; what cannot be one reads as the fallback. A restored session
// brings them back as text, which is read as a number first: an integer reader would overflow on
// a long run of digits.
int intFrom(const juce::var& v, int fallback)
{
    double d = 0.0;
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        d = static_cast<double>(v);
    else if (v.isString())
        d = v.toString().getDoubleValue();
    else
        return fallback;
    // Fractions are cut off, so "2.9" reads as 2. Text without a number reads as 0 and not as the
    // fallback.
    return std::isfinite(d) ? static_cast<int>(std::clamp(d, -1.0e9, 1.0e9)) : fallback;
}

// The angle of a value on a knob's printed scale: held at the ends, linear between pairs.
float onScale(const std::vector<std::pair<float, float>>& scale, float v)
{
    // The pairs must ascend by value. With (0, -135), (10, 0) and (20, 135), a value of 15 stops
    // at the last pair with t = 0.5 and gives 67.5 degrees.
    if (scale.empty())
        return 0.0f;
    if (v <= scale.front().first)
        return scale.front().second;
    if (v >= scale.back().first)
        return scale.back().second;
    size_t i = 1;
    while (i < scale.size() - 1 && scale[i].first < v)
        ++i;
    const auto& [v0, a0] = scale[i - 1];
    const auto& [v1, a1] = scale[i];
    // Two pairs with the same value would divide by zero; the first one's angle is taken instead.
    const float t = v1 - v0 > 0.0f ? (v - v0) / (v1 - v0) : 0.0f;
    return a0 + t * (a1 - a0);
}

} // namespace

//==================================================================================================
// Construction

FaceControl::FaceControl(Processor& p, FaceHost& h, const LookAndFeel& look,
                         const ControlSpec& controlSpec, bool art, const ImageLoader& imageLoader)
    : processor(p), host(h), lookAndFeel(look), spec(controlSpec), hasArt(art)
{
    // An identifier must not be empty, so a bare "view:" leaves paramView invalid and the readers
    // fall back to the default position.
    if (const auto key = viewKey(); key.isNotEmpty())
        paramView = key;
    if (spec.source.startsWith(viewPrefix))
        if (const auto key = spec.source.fromFirstOccurrenceOf(viewPrefix, false, false);
            key.isNotEmpty())
            sourceView = key;

    if (spec.param.isNotEmpty() && !isViewBound())
        parameter = processor.parameter(spec.param);
    // Looked up for every control, because lamps need it to know whether the unit is powered.
    bypass = processor.parameter(bypassId);
    showsBypass = parameter != nullptr && parameter == bypass;
    // A lamp's "kind:x" source, read once: a tick reads it for every lamp.
    if (spec.source.containsChar(':') && !spec.source.startsWith(viewPrefix))
    {
        const auto k = spec.source.upToFirstOccurrenceOf(":", false, false);
        const auto x = spec.source.fromFirstOccurrenceOf(":", false, false);
        if (k == "gr")
            lampSource = LampSource::gr;
        else if (k == "in" || k == "out")
            lampSource = LampSource::level;
        else if (k == "param")
        {
            // Here the text after the colon is a parameter id; for the other kinds it is the
            // threshold, so "in:-20" lights from -20 dB.
            lampSource = LampSource::param;
            lampParam = processor.parameter(x);
        }
        else
            lampSource = LampSource::other;
        lampThreshold = x.getFloatValue();
    }

    if (imageLoader)
    {
        if (spec.filmstrip.isNotEmpty())
            filmstripImage = imageLoader(spec.filmstrip);
        if (spec.cap.isNotEmpty())
            capImage = imageLoader(spec.cap);
        // Only the file name after the last slash goes to the loader; a name without a slash is
        // passed whole.
        if (spec.strip.usable())
            stripImage = imageLoader(spec.strip.image.fromLastOccurrenceOf("/", false, false));
    }

    // Starts the needle at its resting place, so that it does not sweep in when the editor opens.
    if (spec.kind == Kind::vu)
        needlePos = vuMode() == "gr" ? restValue() : positionForDb(idleDb);

    const bool interactive = isInteractive();
    // A control that cannot be operated lets clicks through to what lies behind it.
    setInterceptsMouseClicks(interactive, false);
    if (interactive)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity(false);
    // Comes last because the snapshot reads the bindings, lamp source and needle set above; the
    // first refresh then repaints only on a real change.
    lastShown = shownNow();
}

FaceControl::~FaceControl()
{
    // An editor closed mid-gesture must not leave the host recording automation.
    stopTimer();
    if (parameter != nullptr && (dragging || wheelGesture))
        endEdit();
}

//==================================================================================================
// Binding and positions

bool FaceControl::isViewBound() const
{
    return spec.param.startsWith(viewPrefix);
}

juce::String FaceControl::viewKey() const
{
    return isViewBound() ? spec.param.fromFirstOccurrenceOf(viewPrefix, false, false)
                         : juce::String();
}

bool FaceControl::isInteractive() const
{
    switch (spec.kind)
    {
    case Kind::knob:
    case Kind::selector:
    case Kind::lever:
    case Kind::toggle:
    case Kind::lamp:
        // A control of these kinds with neither a parameter nor a view binding is mere decoration.
        return parameter != nullptr || isViewBound();
    default:
        return false;
    }
}

// The result is at least 2, and callers rely on it when they divide by the count minus one.
int FaceControl::numPositions() const
{
    if (spec.litValue >= 0.0f || spec.bitMask > 0 || spec.kind == Kind::toggle)
        return 2;
    if (parameter != nullptr && parameter->isDiscrete())
    {
        const int steps = parameter->getNumSteps();
        // Beyond 63 steps the layout's own count decides, or 2 if it gives fewer than 3.
        if (steps >= 2 && steps <= maxDiscreteSteps)
            return steps;
    }
    return spec.positions >= 3 ? spec.positions : 2;
}

// The step count for bit masks, where numPositions would give 2 because each button shows a single
// bit.
int FaceControl::discreteSteps() const
{
    const int steps = parameter != nullptr ? parameter->getNumSteps() : 2;
    return steps >= 3 ? std::min(steps, maxMaskSteps) : 2;
}

// Not limited to the control's range: position clamps it, while isLit compares it as it stands.
int FaceControl::viewIndex() const
{
    if (!paramView.isValid())
        return spec.defaultPos;
    return intFrom(processor.getViewProperty(paramView, spec.defaultPos), spec.defaultPos);
}

// Returns -1 when there is no such parameter, which lies below every normalised value and so never
// counts as on.
float FaceControl::overrideValue() const
{
    if (spec.overrideParam.isEmpty())
        return -1.0f;
    auto* other = processor.parameter(spec.overrideParam);
    return other != nullptr ? other->getValue() : -1.0f;
}

// Dereferences the parameter, so callers check it for null first.
float FaceControl::shownValue() const
{
    // A host that bypasses the plug-in itself (an LV2 host always does) shows as the bypass on.
    if (showsBypass && processor.isHostBypassed())
        return 1.0f;
    return parameter->getValue();
}

// The shown state from 0 to 1, with inversion applied. A button with its own value or bit yields
// just 0 or 1. This and isLit call each other, but the sign of litValue sends each call one way
// only, so they cannot loop.
float FaceControl::position() const
{
    if (spec.litValue >= 0.0f)
        return isLit() ? 1.0f : 0.0f;
    if (spec.bitMask > 0)
    {
        if (parameter == nullptr)
            return 0.0f;
        const int n = discreteSteps();
        // With 16 steps a value of 0.4 is index 6, binary 0110: a button with mask 2 is on and one
        // with mask 1 is off.
        const int index = nearest(shownValue() * static_cast<float>(n - 1));
        return (index & spec.bitMask) != 0 ? 1.0f : 0.0f;
    }
    if (parameter != nullptr)
    {
        const float v = shownValue();
        return spec.invert ? 1.0f - v : v;
    }
    if (isViewBound())
    {
        const int n = numPositions();
        // A stored index may lie outside the positions, for instance from a session saved with
        // another layout.
        const int i = std::clamp(viewIndex(), 0, n - 1);
        return static_cast<float>(i) / static_cast<float>(n - 1);
    }
    return 0.0f;
}

bool FaceControl::isLit() const
{
    if (spec.litValue < 0.0f)
        return position() >= 0.5f;
    if (overrideValue() >= 0.5f)
        return true;
    // For a parameter litValue is a normalised value; for a view property below it is an index.
    if (parameter != nullptr)
        return std::abs(shownValue() - spec.litValue) < litTolerance;
    if (isViewBound())
        return viewIndex() == nearest(spec.litValue);
    return false;
}

// Writes a position to the bound target. Pass completeGesture as false while a drag or wheel
// gesture is open, or a second one would start inside it.
void FaceControl::setPosition(float p, bool completeGesture)
{
    if (!std::isfinite(p))
        return;
    p = std::clamp(p, 0.0f, 1.0f);

    if (parameter != nullptr)
    {
        float value = spec.invert ? 1.0f - p : p;
        if (spec.bitMask > 0)
        {
            const int n = discreteSteps();
            const int index = nearest(parameter->getValue() * static_cast<float>(n - 1));
            // Changes this button's bit and keeps the others: with mask 1, switching on turns
            // index 6 into 7, written as 7 / 15 for 16 steps.
            const int next = p >= 0.5f ? (index | spec.bitMask) : (index & ~spec.bitMask);
            value = static_cast<float>(std::clamp(next, 0, n - 1)) / static_cast<float>(n - 1);
        }
        // The trip through the plain value snaps to a value the parameter allows, so setPlain can
        // tell that a small move changed nothing.
        setPlain(parameter->convertFrom0to1(value), completeGesture);
        return;
    }

    if (paramView.isValid())
    {
        const int n = numPositions();
        processor.setViewProperty(paramView, nearest(p * static_cast<float>(n - 1)));
        repaint();
        // Other controls may show the same view property, and they are repainted through the
        // parent.
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

// Must be matched by one endEdit. Both dereference the parameter, so callers make sure that there
// is one.
void FaceControl::beginEdit()
{
    processor.undoHistory.beginGesture(*parameter);
}

void FaceControl::endEdit()
{
    parameter->endChangeGesture();
}

void FaceControl::setPlain(float plain, bool completeGesture)
{
    const float value = parameter->convertTo0to1(plain);
    // Returns before any gesture opens, so setting the value it already has leaves no empty edit
    // behind.
    if (parameter->getValue() == value)
        return;
    if (completeGesture)
        beginEdit();
    parameter->setValueNotifyingHost(value);
    if (completeGesture)
        endEdit();
    // Our own change: shown now rather than on the next tick, which still counts it as changed
    // (the display unit's strip repaints a control's value badge then).
    show();
}

void FaceControl::show()
{
    repaint();
    // The tooltip shows the bound value; a meter's or lamp's says nothing that moves.
    if ((parameter != nullptr || isViewBound()) && isMouseOverOrDragging())
        refreshTooltip();
}

// Collects just what the control's look depends on, so that refresh can compare two small
// snapshots instead of painting on every tick.
FaceControl::Shown FaceControl::shownNow() const
{
    Shown now;
    if (spec.kind == Kind::vu)
    {
        now.needle = needlePos;
        // The address is enough to tell modes apart; it points into the spec or at a static text,
        // so no string is copied.
        now.mode = &currentMode();
    }
    else if (spec.kind == Kind::lamp)
    {
        now.lit = lampIsLit();
    }
    else
    {
        now.position = position();
        now.lit = isLit();
    }
    return now;
}

// Returns whether anything visible changed since the last call.
bool FaceControl::refresh()
{
    const auto now = shownNow();
    if (now == lastShown)
        return false;
    lastShown = now;
    show();
    return true;
}

// Handles a button that selects one fixed value. With an override parameter, Shift turns the
// override on, and a plain click selects the value and turns the override off.
void FaceControl::click(bool shift)
{
    if (spec.litValue < 0.0f)
        return;

    auto* other =
        spec.overrideParam.isNotEmpty() ? processor.parameter(spec.overrideParam) : nullptr;
    if (other != nullptr && parameter != nullptr)
    {
        auto set = [](juce::RangedAudioParameter& prm, float v)
        {
            prm.beginChangeGesture();
            prm.setValueNotifyingHost(v);
            prm.endChangeGesture();
        };
        // Two parameters may change: one checkpoint, and none from their gestures.
        processor.undoHistory.checkpoint();
        const UndoHistory::ScopedSuspend suspend(processor.undoHistory);
        if (shift)
        {
            // Values already in place are not written again, so the host sees no gesture without a
            // change.
            if (other->getValue() != 1.0f)
                set(*other, 1.0f);
        }
        else
        {
            if (parameter->getValue() != spec.litValue)
                set(*parameter, spec.litValue);
            if (other->getValue() != 0.0f)
                set(*other, 0.0f);
        }
    }
    else if (parameter != nullptr)
    {
        // litValue is normalised, so it is converted to the plain value that setPlain expects.
        setPlain(parameter->convertFrom0to1(spec.litValue), true);
    }
    else if (paramView.isValid())
    {
        processor.setViewProperty(paramView, nearest(spec.litValue));
    }

    // Sibling buttons of the same parameter change with this one.
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

// With 4 labels on a width of 200, x = 120 gives 2.4 and so segment 2. Points beyond either end
// fall into the end segments.
int FaceControl::segmentAt(float x) const
{
    const int s = spec.labels.size() >= 2 ? spec.labels.size() : 1;
    const float width = static_cast<float>(std::max(1, getWidth()));
    const float at = static_cast<float>(s) * x / width;
    if (!std::isfinite(at) || at <= 0.0f)
        return 0;
    return std::min(static_cast<int>(std::min(at, 1.0e9f)), s - 1);
}

float FaceControl::legendDegrees(float plainValue) const
{
    return onScale(spec.scale, plainValue);
}

// Tries the most specific source first: listed angles for switches, the printed scale for knobs, a
// fixed angle for decoration, built-in sweeps for levers and toggles, and last a straight line
// from minAngle to maxAngle.
float FaceControl::angleFor(float p) const
{
    const int count = static_cast<int>(spec.angles.size());
    const bool switchKind =
        spec.kind == Kind::selector || spec.kind == Kind::lever || spec.kind == Kind::toggle;
    if (switchKind && count >= 2)
    {
        // The position picks the nearest listed angle, so switches jump between angles and do not
        // stop halfway.
        const int i = std::clamp(nearest(p * static_cast<float>(count - 1)), 0, count - 1);
        return toRadians(spec.angles[static_cast<size_t>(i)]);
    }
    // The scale is printed in the parameter's plain values, so an inverted position is turned back
    // before the lookup.
    if (spec.kind == Kind::knob && !spec.scale.empty() && parameter != nullptr)
        return toRadians(
            onScale(spec.scale, parameter->convertFrom0to1(spec.invert ? 1.0f - p : p)));
    if (spec.kind == Kind::knob && parameter == nullptr && spec.decorative && spec.hasAngleDefault)
        return toRadians(spec.angleDefault);
    if (spec.kind == Kind::lever)
    {
        const int n = numPositions();
        const int i = nearest(p * static_cast<float>(n - 1));
        // Spreads the positions evenly over the sweep: three of them stand at -35, 0 and +35
        // degrees.
        return toRadians(static_cast<float>(i) * leverSweep / static_cast<float>(n - 1) -
                         leverSweep / 2.0f);
    }
    if (spec.kind == Kind::toggle)
        return toRadians(p >= 0.5f ? 0.0f : 180.0f);
    return toRadians(spec.minAngle + p * (spec.maxAngle - spec.minAngle));
}

//==================================================================================================
// Geometry

juce::Point<float> FaceControl::artOrigin() const
{
    return spec.artArea().getTopLeft();
}

juce::Point<float> FaceControl::centre() const
{
    // The layout gives centres in panel coordinates; the art's corner is subtracted before scaling
    // to get component pixels.
    return (juce::Point<float>(spec.cx, spec.cy) - artOrigin()) * pxScale;
}

bool FaceControl::hitTest(int x, int y)
{
    if (!isInteractive())
        return false;
    if (mode != Mode::panel)
        return getLocalBounds().contains(x, y);
    // A control other than a knob that has bounds of its own takes the whole component; the rest
    // answer within a circle.
    if (spec.kind != Kind::knob && spec.bounds.getWidth() > 0.0f && spec.bounds.getHeight() > 0.0f)
        return true;
    // Without a radius in the layout, half the shorter side serves. A radius of 40 at pxScale 0.5
    // is 20 pixels and reaches 21 with the slack.
    const float radius = spec.r > 0.0f
                             ? spec.r * pxScale
                             : static_cast<float>(std::min(getWidth(), getHeight())) / 2.0f;
    return centre().getDistanceFrom({static_cast<float>(x), static_cast<float>(y)}) <=
           hitSlack * radius;
}

//==================================================================================================
// Mouse

void FaceControl::refreshTooltip()
{
    setTooltip(host.tooltipFor(spec));
}

void FaceControl::mouseEnter(const juce::MouseEvent&)
{
    refreshTooltip();
}

// May be called with no wheel gesture open; then it merely stops the timer.
void FaceControl::endWheelGesture()
{
    stopTimer();
    if (wheelGesture && parameter != nullptr)
        endEdit();
    wheelGesture = false;
}

void FaceControl::timerCallback()
{
    endWheelGesture();
}

namespace
{
// The right button, or Ctrl held, on every platform.
bool isPopupTrigger(const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu() || e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
} // namespace

void FaceControl::mouseDown(const juce::MouseEvent& e)
{
    // A press right after wheel steps would open a gesture inside the wheel's.
    endWheelGesture();

    // The menu and learn mode come before any edit, so such a click never changes the value.
    if (isPopupTrigger(e))
    {
        if (parameter != nullptr)
            host.showLearnMenu(spec);
        return;
    }
    if (host.isLearnMode())
    {
        if (parameter != nullptr)
            host.learnClicked(spec);
        return;
    }

    auto flip = [this] { setPosition(position() < 0.5f ? 1.0f : 0.0f, true); };

    if (spec.kind == Kind::knob && parameter != nullptr)
    {
        // A second button pressed during a drag must not begin another gesture or move the anchor.
        if (!dragging)
        {
            dragStartPos = position();
            dragStart = dragLast = e.position;
            dragFine = e.mods.isShiftDown();
            dragging = true;
            beginEdit();
        }
    }
    else if (spec.litValue >= 0.0f)
    {
        // Tested before the modes: such a button selects its value on every click and does not
        // flip.
        click(e.mods.isShiftDown());
    }
    else if (mode == Mode::key)
    {
        flip();
    }
    else if (mode == Mode::segments)
    {
        // Counted like numPositions, so that a segment's index and the current position use the
        // same scale. Segment 2 of 4 is position 2 / 3.
        int count = 2;
        if (spec.kind != Kind::toggle && spec.bitMask <= 0)
        {
            const int steps =
                parameter != nullptr && parameter->isDiscrete() ? parameter->getNumSteps() : 0;
            if (steps >= 2 && steps <= maxDiscreteSteps)
                count = steps;
            else if (spec.positions >= 3)
                count = spec.positions;
        }
        const int index = segmentAt(e.position.x);
        if (index != nearest(position() * static_cast<float>(count - 1)))
            setPosition(static_cast<float>(index) / static_cast<float>(count - 1), true);
    }
    else if (spec.kind == Kind::selector || spec.kind == Kind::lever)
    {
        const int n = numPositions();
        const int current = nearest(position() * static_cast<float>(n - 1));
        // With two positions a click anywhere switches to the other one. With more, the right half
        // steps up, the left half steps down, and the ends hold.
        int next = 1 - current;
        if (n != 2)
            next = std::clamp(e.position.x >= static_cast<float>(getWidth()) / 2.0f ? current + 1
                                                                                    : current - 1,
                              0, n - 1);
        if (next != current)
            setPosition(static_cast<float>(next) / static_cast<float>(n - 1), true);
    }
    else if (spec.kind == Kind::toggle || spec.kind == Kind::lamp)
    {
        flip();
    }
}

void FaceControl::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || parameter == nullptr)
        return;

    // Pressing or releasing Shift re-anchors at the value as it stands, so the distance dragged
    // so far keeps the rate it was dragged at.
    const bool fine = e.mods.isShiftDown();
    if (fine != dragFine)
    {
        dragStartPos = position();
        dragStart = dragLast;
        dragFine = fine;
    }

    const float scale = std::isfinite(pxScale) ? pxScale : 0.0f;
    // At pxScale 0.5 the full travel is 250 pixels, and it never falls below 62.5. There, 25
    // pixels up and 20 to the right give (5 + 25) / 250 = 0.12.
    const float travel = std::max(2.0f * scale, minTravelScale) * fullTravelPixels;
    float delta =
        ((e.position.x - dragStart.x) * horizontalWeight + (dragStart.y - e.position.y)) / travel;
    if (fine)
        delta *= fineFactor;
    const float target = dragStartPos + delta;
    if (fine)
    {
        // Fine dragging re-anchors on every move, and the clamp drops any overshoot, so turning
        // back at an end takes effect at once.
        dragStartPos = std::clamp(target, 0.0f, 1.0f);
        dragStart = e.position;
    }
    dragLast = e.position;
    // The gesture opened in mouseDown is still open, so none is started here.
    setPosition(target, false);
}

void FaceControl::mouseUp(const juce::MouseEvent&)
{
    if (dragging && parameter != nullptr)
        endEdit();
    dragging = false;
}

void FaceControl::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isPopupTrigger(e) || host.isLearnMode() || spec.kind != Kind::knob || parameter == nullptr)
        return;
    // The default is the parameter's own value; it is inverted here because setPosition inverts it
    // back.
    const float v = parameter->getDefaultValue();
    // Opens a gesture of its own unless a drag already holds one.
    setPosition(spec.invert ? 1.0f - v : v, !dragging);
}

void FaceControl::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A drag holds the gesture already; the wheel waits for it to end.
    if (spec.kind != Kind::knob || parameter == nullptr || host.isLearnMode() || dragging)
        return;

    // The axis with the larger motion wins, and sideways motion counts with its sign turned.
    float d = std::abs(wheel.deltaX) < std::abs(wheel.deltaY) ? wheel.deltaY : -wheel.deltaX;
    if (d == 0.0f || !std::isfinite(d))
        return;
    if (!wheelGesture)
    {
        // The first step opens the gesture and later ones share it, so a run of steps is a single
        // edit.
        beginEdit();
        wheelGesture = true;
    }
    if (wheel.isReversed)
        d = -d;
    setPosition(position() + d * (e.mods.isShiftDown() ? fineWheelStep : wheelStep), false);
    // Each step restarts the timer, so the gesture closes only once the wheel has rested for
    // wheelGestureMs.
    startTimer(wheelGestureMs);
}

//==================================================================================================
// Meters and lamps

juce::String FaceControl::vuMode() const
{
    return currentMode();
}

// A reference into the spec, so that a meter's tick makes no text of its own.
const juce::String& FaceControl::currentMode() const
{
    // Static because the function returns a reference, which has to stay valid after the return.
    static const juce::String gainReduction{"gr"};
    if (!spec.source.startsWith(viewPrefix))
        return spec.source;
    const int index =
        sourceView.isValid()
            ? intFrom(processor.getViewProperty(sourceView, spec.defaultPos), spec.defaultPos)
            : spec.defaultPos;
    // An index outside the listed modes reads as gain reduction.
    if (index < 0 || index >= spec.modes.size())
        return gainReduction;
    return spec.modes.getReference(index);
}

float FaceControl::positionForDb(float db) const
{
    return needle::positionForDb(spec.marks, spec.minAngle, spec.maxAngle, db);
}

// Where the needle stands with nothing to show: the layout's default angle as a share of the
// sweep, or the 0 dB mark. Equal end angles would divide by zero and also use the mark.
float FaceControl::restValue() const
{
    if (spec.hasAngleDefault && spec.minAngle != spec.maxAngle)
        return (spec.angleDefault - spec.minAngle) / (spec.maxAngle - spec.minAngle);
    return positionForDb(0.0f);
}

// Works out where the needle should head for the current mode. Frames come as blocks of unequal
// length, so levels are averaged by sample count, while gain reduction takes the deepest block.
float FaceControl::vuDeflectionTarget(const UiFeed& f) const
{
    const auto& m = currentMode();
    const int count = f.frames != nullptr ? std::max(0, f.numFrames) : 0;

    if (m == "gr")
    {
        bool any = false;
        float g = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const auto& frame = f.frames[i];
            if (frame.bypassed || !std::isfinite(frame.gainReductionDb))
                continue;
            // Reduction is negative, so the minimum is the strongest.
            g = any ? std::min(g, frame.gainReductionDb) : frame.gainReductionDb;
            any = true;
        }
        if (!any)
            return restValue();
        // A scale labelled in positive dB of reduction.
        if (spec.marks.size() >= 2 && spec.marks.front().first >= 0.0f)
            g = -g;
        return positionForDb(g);
    }

    double weighted = 0.0;
    long long samples = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& frame = f.frames[i];
        if (frame.numSamples <= 0)
            continue;
        // Every mode except "in" reads the output, "off" included, though its result is dropped
        // further down.
        const float ms = m == "in" ? frame.inMeanSquare : frame.outMeanSquare;
        // Silent or non-finite blocks add no power, yet their samples still count. Two equal
        // blocks with mean squares 0.04 and 0 average 0.02, about -17 dB.
        if (std::isfinite(ms) && ms > 0.0f)
            weighted += static_cast<double>(ms) * frame.numSamples;
        samples += frame.numSamples;
    }
    if (samples == 0)
        return positionForDb(idleDb);

    const double level = std::sqrt(weighted / static_cast<double>(samples));
    const float db =
        level > 0.0 ? std::max(static_cast<float>(20.0 * std::log10(level)), silenceDb) : silenceDb;

    if (m == "off")
        return positionForDb(idleDb);

    constexpr float plainOffset = 4.0f; // "out+4" reads as "out"
    float offset = 0.0f;
    if (m.startsWith("out+"))
    {
        constexpr int prefixLength = 4;
        const double n =
            juce::CharacterFunctions::getDoubleValue(m.getCharPointer() + prefixLength);
        // "out+8" lowers the reading by 4 dB; anything up to "out+4" lowers it by nothing.
        offset = std::max(0.0f, static_cast<float>(n) - plainOffset);
    }
    // A level equal to refDbfs lands on the 0 dB mark.
    return positionForDb(db - spec.refDbfs - offset);
}

bool FaceControl::feed(const UiFeed& f)
{
    if (spec.kind == Kind::vu)
    {
        needle::advance(needlePos, needleVel, vuDeflectionTarget(f), f.dt);
    }
    else if (spec.kind == Kind::lamp)
    {
        const bool in = spec.source.startsWith("in:");
        // Without new frames the lamp keeps its last level instead of going dark.
        if ((in || spec.source.startsWith("out:")) && f.frames != nullptr && f.numFrames > 0)
        {
            float peak = 0.0f;
            for (int i = 0; i < f.numFrames; ++i)
            {
                const float v = in ? f.frames[i].inPeak : f.frames[i].outPeak;
                if (std::isfinite(v))
                    peak = std::max(peak, v);
            }
            lampDb = peak > 0.0f ? std::max(20.0f * std::log10(peak), silenceDb) : silenceDb;
            // Until the first frames arrive there is no level, and a level lamp stays dark
            // whatever its threshold.
            lampDbValid = true;
        }
    }
    return refresh();
}

// A lamp bound to a parameter follows it even under bypass, and so does a plain "gr" source;
// "power", "above", "below" and the "kind:x" sources light only while the unit is powered.
bool FaceControl::lampIsLit() const
{
    // Powered means not bypassed by the parameter nor by the host. Without a bypass parameter it
    // reads as off.
    const bool powered =
        bypass != nullptr && bypass->getValue() < 0.5f && !processor.isHostBypassed();
    // Relaxed order is enough, because this one number is used on its own and guards no other
    // data.
    const float lastGr = processor.taps.lastGr.load(std::memory_order_relaxed);
    const auto& source = spec.source;

    if (parameter != nullptr)
        return position() >= 0.5f;
    if (source == "power")
        return powered;
    if (source == "gr")
        return lastGr < -0.5f;
    if (source == "above")
        return powered && lastGr < -0.1f;
    if (source == "below")
        return powered && lastGr >= -0.1f;
    if (lampSource == LampSource::none)
        return false;
    bool lit = false;
    // Reduction is stored as negative and the threshold written as positive: with "gr:3", a
    // reading of -3.5 lights the lamp.
    if (lampSource == LampSource::gr)
        lit = -lastGr >= lampThreshold;
    else if (lampSource == LampSource::level)
        lit = lampDbValid && lampDb >= lampThreshold;
    else if (lampSource == LampSource::param && lampParam != nullptr)
    {
        // A stepped parameter counts as on from its middle; a continuous one as soon as it leaves
        // zero by more than rounding.
        const bool stepped = lampParam->isBoolean() || lampParam->isDiscrete();
        lit = stepped ? lampParam->getValue() >= 0.5f : lampParam->getValue() > 0.0001f;
    }
    return lit && powered;
}

} // namespace qelmora::hw
