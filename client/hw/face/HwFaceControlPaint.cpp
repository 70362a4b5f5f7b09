/*
 * Turns a control's current position, needle or lamp state into pixels. Painting goes by mode
 * first and by kind second; the chosen painter then asks for a frame number, cuts that frame out
 * of the strip and stretches it over the component, or goes on to draw shapes. Geometry arrives in
 * art pixels and is scaled by pxScale, while angles are clockwise from twelve o'clock throughout.
 * The painters read the needle, lamp and binding state and change none of it, so a repaint can
 * come at any moment without moving a control.
 */
#include "client/hw/face/HwFaceControl.h"

#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/face/HwNeedle.h"

#include <algorithm>
#include <cmath>

// How every control draws itself. Each tries, in order: a frame of its filmstrip, an image it
// loaded, a vector drawing from the theme's tokens. With the panel art shown, the vector drawing
// leaves out what the art already shows (scales, the lever well, the meter face, the unlit lens).
namespace qelmora::hw
{
namespace
{
using Kind = ControlSpec::Kind;

int nearest(float x)
{
    // NaN and infinity, for instance from a division by zero upstream, become index 0, because
    // converting them to int is undefined.
    if (!std::isfinite(x))
        return 0;
    // The limits keep the value inside the range of a 32-bit int before the cast; callers still
    // clamp to their own frame count.
    return static_cast<int>(std::nearbyint(std::clamp(x, -1.0e9f, 1.0e9f)));
}

// Point at distance q from c along angle a in radians. The y axis points down, hence the minus:
// angle 0 lands straight above c, and a quarter turn lands to its right.
juce::Point<float> polar(juce::Point<float> c, float a, float q)
{
    return {c.x + q * std::sin(a), c.y - q * std::cos(a)};
}

void fillDisc(juce::Graphics& g, juce::Point<float> c, float radius)
{
    g.fillEllipse(juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(c));
}

// A radial stroke: from and to are distances from c along the angle a, not points.
void line(juce::Graphics& g, juce::Point<float> c, float a, float from, float to, float width)
{
    g.drawLine(juce::Line<float>(polar(c, a, from), polar(c, a, to)), width);
}

// Uses the same angle convention as polar, so an arc ends exactly where a line drawn at the same
// angle stands. The last argument starts a new sub-path, so nothing joins the arc to the path's
// origin.
juce::Path arc(juce::Point<float> c, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc(c.x, c.y, radius, radius, 0.0f, from, to, true);
    return p;
}

// Cuts frame number index out of a strip of equal frames. The index is clamped, so one below zero
// shows the first frame and one past the end shows the last.
juce::Rectangle<int> frameSource(const juce::Image& image, int count, bool horizontal, int index)
{
    const int n = std::max(1, count);
    const int i = std::clamp(index, 0, n - 1);
    if (horizontal)
    {
        const int w = image.getWidth() / n;
        return {i * w, 0, w, image.getHeight()};
    }
    // Integer division drops the remainder: 1000 pixels in 3 frames gives 333 each, and the last
    // row is not used. An image with fewer pixels than frames gives an empty rectangle, which
    // drawImageFrame skips.
    const int h = image.getHeight() / n;
    return {0, i * h, image.getWidth(), h};
}

void drawImageFrame(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                    juce::Rectangle<float> target)
{
    if (source.isEmpty() || target.isEmpty())
        return;
    // The frame is stretched to the target without keeping its proportions, so a component should
    // have the shape of its frame.
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(image.getClippedImage(source), target, juce::RectanglePlacement::stretchToFit);
}

// Frames of a legacy filmstrip image: as given, else its long side over its short side.
int legacyFrames(const juce::Image& image, int given)
{
    if (given > 0)
        return given;
    // Assumes square frames: a 64 by 6464 image holds 101. The lower bounds of 1 keep the divisor
    // and the result from being zero.
    const int longSide = std::max(image.getWidth(), image.getHeight());
    const int shortSide = std::max(1, std::min(image.getWidth(), image.getHeight()));
    return std::max(1, longSide / shortSide);
}

// Marks of the drawn meter face in dB. Values above zero are drawn red with a plus sign, and the
// exact 0 gets the thicker tick.
constexpr float vuScaleDb[] = {-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3};
const juce::Colour vuRed{0xffc0261d};
const juce::Colour vuInk{0xff1a1a1a};
} // namespace

//==================================================================================================

int FaceControl::frameIndex() const
{
    // The same two conditions that paintFrame tests, so a number chosen for the strip is also
    // drawn from the strip.
    const bool strip = spec.strip.usable() && stripImage.isValid();
    const int count = std::max(spec.strip.count, 1);
    const float p = position();
    int frame = -1;

    switch (spec.kind)
    {
    case Kind::knob:
    case Kind::selector:
        if (strip)
        {
            const auto& s = spec.strip;
            // Frames spread evenly over the position: 0.5 on a five-frame strip gives frame 2.
            // Equal first and last angles mean the strip states no range, and taking this branch
            // also avoids dividing by zero below.
            if (spec.kind == Kind::selector || s.angleFirst == s.angleLast)
                frame = nearest(p * static_cast<float>(count - 1));
            else
            {
                // Goes by drawing angle, not position, so the picture stays right when the strip
                // covers another range than the knob. With 61 frames from -150 to 150 degrees, an
                // angle of 75 gives t = 0.75 and frame 45. The strip's angles are in degrees,
                // angleFor's in radians.
                const float t = (juce::radiansToDegrees(angleFor(p)) - s.angleFirst) /
                                (s.angleLast - s.angleFirst);
                frame = nearest(t * static_cast<float>(count - 1));
            }
        }
        else if (filmstripImage.isValid())
        {
            // Must count frames the way paintKnob does when it cuts the image, or the index would
            // refer to other slices.
            const int frames = legacyFrames(filmstripImage, spec.frames);
            return std::clamp(nearest(p * static_cast<float>(frames - 1)), 0, frames - 1);
        }
        break;
    case Kind::lever:
    case Kind::toggle:
        // One frame for each position, not spread over the strip: the middle of three positions is
        // frame 1 however many frames follow.
        if (strip)
            frame = nearest(p * static_cast<float>(numPositions() - 1));
        break;
    case Kind::vu:
        if (strip)
        {
            const auto& s = spec.strip;
            // Without an angle range the strip is a still face, so its first frame serves for
            // every needle position.
            if (s.angleFirst == s.angleLast)
                frame = 0;
            else
            {
                // The needle's fraction of the sweep becomes degrees first, then a fraction of the
                // strip's own range, which may be wider than the meter's.
                const float angle = spec.minAngle + needlePos * (spec.maxAngle - spec.minAngle);
                frame = nearest((angle - s.angleFirst) / (s.angleLast - s.angleFirst) *
                                static_cast<float>(count - 1));
            }
        }
        break;
    case Kind::lamp:
        if (strip)
            frame = lampIsLit() ? 1 : 0;
        break;
    default:
        break;
    }
    // Negative means no strip frame and must not be clamped to 0 here. The upper limit covers
    // short strips: a lit lamp with a single frame gets 0, and the last of four lever positions on
    // three frames gets 2.
    return frame < 0 ? frame : std::clamp(frame, 0, count - 1);
}

// Returns false without drawing when there is no usable strip; the lever, meter and lamp painters
// take that as the signal to draw shapes instead.
bool FaceControl::paintFrame(juce::Graphics& g, int index)
{
    if (!stripImage.isValid() || !spec.strip.usable())
        return false;
    drawImageFrame(g, stripImage,
                   frameSource(stripImage, spec.strip.count, spec.strip.horizontal, index),
                   getLocalBounds().toFloat());
    return true;
}

void FaceControl::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    // The mode is tested before the kind, because a control in the display unit's strip still
    // carries a kind from its spec and would otherwise be drawn as a panel part.
    if (mode == Mode::key)
        return paintStripKey(g, b);
    if (mode == Mode::segments)
        return paintSegments(g, b);
    switch (spec.kind)
    {
    case Kind::knob:
    case Kind::selector:
        return paintKnob(g, b);
    case Kind::lever:
    case Kind::toggle:
        return paintLever(g, b);
    case Kind::vu:
        return paintVu(g, b);
    case Kind::lamp:
        return paintLamp(g, b);
    default:
        return;
    }
}

void FaceControl::paintKnob(juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto& theme = lookAndFeel.theme;
    const float p = position();

    if (spec.strip.usable() && stripImage.isValid())
    {
        paintFrame(g, frameIndex());
        return;
    }
    if (filmstripImage.isValid())
    {
        const int frames = legacyFrames(filmstripImage, spec.frames);
        // Frames lie along the longer side, matching legacyFrames; a square image counts as
        // vertical.
        const bool horizontal = filmstripImage.getWidth() > filmstripImage.getHeight();
        drawImageFrame(g, filmstripImage,
                       frameSource(filmstripImage, frames, horizontal, frameIndex()), b);
        return;
    }

    // With a radius in the spec, centre and size come from the art: r = 80 at a pxScale of 0.5
    // gives 40 pixels. Without one, the largest circle that fits the component is used.
    const auto c = spec.r > 0.0f ? centre() : b.getCentre();
    const float R = spec.r > 0.0f ? spec.r * pxScale : std::min(b.getWidth(), b.getHeight()) / 2.0f;
    const float a = angleFor(p);

    if (capImage.isValid())
    {
        const float w = static_cast<float>(capImage.getWidth());
        const float h = static_cast<float>(capImage.getHeight());
        // Scales the longer side of the cap to the knob's diameter: a 200 by 180 image with R = 40
        // gets f = 0.4.
        const float f = 2.0f * R / std::max(1.0f, std::max(w, h));
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        // The order matters: the image's middle moves to the origin first, so that it turns and
        // scales about its own centre, and only then goes to the knob's centre. The cap picture
        // must therefore point to twelve o'clock when unrotated.
        g.drawImageTransformed(capImage, juce::AffineTransform::translation(-w / 2.0f, -h / 2.0f)
                                             .rotated(a)
                                             .scaled(f)
                                             .translated(c.x, c.y));
        return;
    }

    const float minA = juce::degreesToRadians(spec.minAngle);
    const float maxA = juce::degreesToRadians(spec.maxAngle);
    if (!hasArt)
    {
        if (spec.kind == Kind::selector)
        {
            const int n = numPositions();
            g.setColour((offPanel ? theme.displayInk : theme.panelInk).withAlpha(0.7f));
            // The spec's own angles count only when there is exactly one for each position;
            // otherwise the marks are spaced evenly, so three positions from -60 to 60 stand at
            // -60, 0 and 60.
            const bool ownAngles = static_cast<int>(spec.angles.size()) == n;
            for (int i = 0; i < n; ++i)
            {
                const float deg = ownAngles ? spec.angles[static_cast<size_t>(i)]
                                            : spec.minAngle + static_cast<float>(i) *
                                                                  (spec.maxAngle - spec.minAngle) /
                                                                  static_cast<float>(n - 1);
                line(g, c, juce::degreesToRadians(deg), 0.9f * R, R, 2.0f);
            }
        }
        else if (!offPanel)
        {
            g.setColour(theme.panelInk.withAlpha(0.55f));
            constexpr int ticks = 10;
            for (int i = 0; i <= ticks; ++i)
            {
                const float tickA = minA + static_cast<float>(i) * (maxA - minA) / ticks;
                // Eleven ticks enclose ten intervals; both ends and the middle are heavier.
                const bool major = i == 0 || i == ticks / 2 || i == ticks;
                line(g, c, tickA, 0.93f * R, 0.99f * R, major ? 1.6f : 1.0f);
            }
        }
    }

    // Value ring for a knob off the panel: a faint full sweep with the accent part from the
    // minimum to the current angle over it. It lies at 1.18 R, outside the knob's radius, so the
    // component needs that room around its centre to show it whole.
    if (offPanel && parameter != nullptr)
    {
        const juce::PathStrokeType stroke(2.0f);
        g.setColour(ink.withAlpha(0.14f));
        g.strokePath(arc(c, 1.18f * R, minA, maxA), stroke);
        g.setColour(theme.accent);
        g.strokePath(arc(c, 1.18f * R, minA, a), stroke);
    }

    const float body = 0.86f * R;
    g.setColour(theme.knobCap.brighter(0.25f));
    fillDisc(g, c, body);
    const float capR = 0.68f * R;
    g.setGradientFill(juce::ColourGradient(theme.knobCap.brighter(0.35f), c.x, c.y - capR,
                                           theme.knobCap, c.x, c.y + capR, false));
    fillDisc(g, c, capR);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(juce::Rectangle<float>(2.0f * capR, 2.0f * capR).withCentre(c), 1.0f);
    g.setColour(theme.knobPointer);
    // Starts inside the cap and runs out over the rim around it. The floor of 2 pixels keeps the
    // pointer visible on knobs with R below about 29.
    line(g, c, a, 0.25f * body, 0.97f * body, std::max(0.07f * R, 2.0f));
}

void FaceControl::paintLever(juce::Graphics& g, juce::Rectangle<float> b)
{
    // Without a strip the frame number is -1; paintFrame then returns false before it uses the
    // index.
    if (paintFrame(g, std::max(0, frameIndex())))
        return;

    // A spec with a real box is centred on the component even when it also has a radius; the art's
    // rotation centre applies to radius-only specs.
    const bool box = spec.bounds.getWidth() > 0.0f && spec.bounds.getHeight() > 0.0f;
    const auto c = spec.r > 0.0f && !box ? centre() : b.getCentre();
    const float R = std::min(b.getWidth(), b.getHeight()) / 2.0f;

    if (!hasArt)
    {
        g.setColour(lookAndFeel.theme.panelInk.withAlpha(0.25f));
        fillDisc(g, c, 0.6f * R);
    }
    g.setColour(juce::Colour(0xffc9ccd0));
    fillDisc(g, c, 0.4f * R);

    const auto tip = polar(c, angleFor(position()), 0.92f * R);
    juce::Path bat;
    bat.startNewSubPath(c);
    bat.lineTo(tip);
    const auto joint = juce::PathStrokeType::curved;
    const auto cap = juce::PathStrokeType::rounded;
    g.setColour(juce::Colour(0xff2b2c2e));
    // The wide dark stroke must come first: the lighter one over it is 0.1 R narrower and leaves
    // an outline of 0.05 R on each side.
    g.strokePath(bat, juce::PathStrokeType(0.26f * R, joint, cap));
    g.setColour(juce::Colour(0xffe9eaec));
    g.strokePath(bat, juce::PathStrokeType(0.16f * R, joint, cap));
    fillDisc(g, tip, 0.17f * R);
}

void FaceControl::paintVu(juce::Graphics& g, juce::Rectangle<float> b)
{
    if (paintFrame(g, std::max(0, frameIndex())))
    {
        // A strip frame already contains the needle, so just the optional maker mark is added
        // before returning.
        if (faceMark.isValid() && faceMarkArea.getWidth() > 0.0f && faceMarkArea.getHeight() > 0.0f)
        {
            // Art pixels to component pixels: subtract the art area's origin, then scale. With
            // origin (100, 200) and scale 0.5, the art point (300, 500) becomes (100, 150).
            const auto area =
                juce::Rectangle<float>((faceMarkArea.getTopLeft() - artOrigin()) * pxScale,
                                       (faceMarkArea.getBottomRight() - artOrigin()) * pxScale);
            // The mark takes 24 % of the area's height and keeps its own proportions. Placing its
            // top 1.5 heights above the bottom edge leaves half a height free below: 12 pixels in
            // an area 100 high.
            const float h = 0.24f * area.getHeight();
            const float w = h * static_cast<float>(faceMark.getWidth()) /
                            static_cast<float>(std::max(1, faceMark.getHeight()));
            g.setOpacity(0.75f);
            g.drawImage(faceMark,
                        juce::Rectangle<float>(area.getCentreX() - w / 2.0f,
                                               area.getBottom() - 1.5f * h, w, h),
                        juce::RectanglePlacement::stretchToFit);
            g.setOpacity(1.0f);
        }
        return;
    }

    const auto pivot = (juce::Point<float>(spec.pivotX, spec.pivotY) - artOrigin()) * pxScale;
    const float L = spec.needle * pxScale;
    const float span = spec.maxAngle - spec.minAngle;
    const auto& theme = lookAndFeel.theme;

    if (!hasArt)
    {
        g.setColour(juce::Colour(0xff2a2a2a));
        g.fillRoundedRectangle(b, 4.0f);
        const auto face = b.reduced(0.035f * b.getWidth());
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff6e7b8), 0.0f, face.getY(),
                                               juce::Colour(0xffe2c98a), 0.0f, face.getBottom(),
                                               false));
        g.fillRoundedRectangle(face, 3.0f);

        g.setFont(theme.font(std::max(0.075f * L, 8.0f), true));
        for (float v : vuScaleDb)
        {
            // Ticks take their place from the same law and sweep as the needle's angle, so a
            // needle at the position of 0 dB points at the 0 mark.
            const float a = juce::degreesToRadians(spec.minAngle + needle::vuLawPosition(v) * span);
            g.setColour(v > 0.0f ? vuRed : vuInk);
            line(g, pivot, a, 0.86f * L, 0.93f * L, v == 0.0f ? 2.0f : 1.2f);
            const auto text = (v > 0.0f ? "+" : "") + juce::String(static_cast<int>(v));
            g.drawText(
                text,
                juce::Rectangle<float>(0.2f * L, 0.1f * L).withCentre(polar(pivot, a, 1.01f * L)),
                juce::Justification::centred, false);
        }
        g.setColour(vuRed);
        // The red zone runs from 0 to +3 dB along the inner ends of the ticks.
        g.strokePath(
            arc(pivot, 0.86f * L,
                juce::degreesToRadians(spec.minAngle + needle::vuLawPosition(0.0f) * span),
                juce::degreesToRadians(spec.minAngle + needle::vuLawPosition(3.0f) * span)),
            juce::PathStrokeType(0.025f * L));

        g.setColour(vuInk);
        g.setFont(theme.font(std::max(0.11f * L, 9.0f), true));
        g.drawText("VU",
                   juce::Rectangle<float>(0.4f * L, 0.16f * L)
                       .withCentre(pivot.translated(0.0f, -0.42f * L)),
                   juce::Justification::centred, false);
        const auto m = vuMode();
        // The mode picks the caption: "out+4" reads "OUTPUT +4", the plus being put back because
        // the substring leaves it out. A mode that matches none of the tests keeps "OUTPUT".
        juce::String legend = "OUTPUT";
        if (m == "gr")
            legend = "GAIN REDUCTION";
        else if (m.startsWith("out+"))
            legend = "OUTPUT +" + m.fromFirstOccurrenceOf("+", false, false);
        else if (m == "in")
            legend = "INPUT";
        g.setFont(theme.font(std::max(0.06f * L, 7.0f), true));
        g.drawText(
            legend,
            juce::Rectangle<float>(L, 0.1f * L).withCentre(pivot.translated(0.0f, -0.27f * L)),
            juce::Justification::centred, false);
    }

    const float a = juce::degreesToRadians(spec.minAngle + needlePos * span);
    const float w = std::max(0.008f * L, 1.2f);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    // The shadow goes first, so the needle covers it. Both start at 0.18 L from the pivot, and
    // they are drawn with the panel art too, since the needle moves.
    line(g, pivot.translated(2.0f, 2.0f), a, 0.18f * L, L, w);
    g.setColour(juce::Colour(0xff141414));
    line(g, pivot, a, 0.18f * L, L, w);
}

void FaceControl::paintLamp(juce::Graphics& g, juce::Rectangle<float> b)
{
    const bool lit = lampIsLit();
    if (paintFrame(g, lit ? 1 : 0))
    {
        const bool level = spec.source.startsWith("out:") || spec.source.startsWith("in:");
        // Lamps that follow an input or output level and have a colour of their own get a glow
        // over the lit frame; a transparent colour leaves the frame as it is.
        if (lit && level && !spec.colour.isTransparent())
        {
            const auto c = centre();
            // Sized from the spec's radius: r = 8 at scale 0.5 gives 4 pixels, a halo of 8.8 and a
            // core of 1.8. The gradient reaches zero alpha at the halo's edge, so no rim shows.
            const float glow = std::max(spec.r * pxScale, 2.0f);
            g.setGradientFill(juce::ColourGradient(spec.colour.withAlpha(0.85f), c,
                                                   spec.colour.withAlpha(0.0f),
                                                   c.translated(2.2f * glow, 0.0f), true));
            fillDisc(g, c, 2.2f * glow);
            g.setColour(spec.colour.brighter(0.6f));
            fillDisc(g, c, 0.45f * glow);
        }
        return;
    }

    const auto c = b.getCentre();
    const float R = std::min(b.getWidth(), b.getHeight()) / 2.0f;
    if (!hasArt)
    {
        g.setColour(juce::Colour(0xff3a0d0b));
        fillDisc(g, c, 0.65f * R);
    }
    if (lit)
    {
        const juce::Colour hot(0xffff5a3c);
        g.setGradientFill(
            juce::ColourGradient(hot, c, hot.withAlpha(0.0f), c.translated(R, 0.0f), true));
        g.fillEllipse(b);
        g.setColour(juce::Colour(0xffffc2a8));
        fillDisc(g, c, 0.25f * R);
    }
}

void FaceControl::paintStripKey(juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto& theme = lookAndFeel.theme;
    const bool on = position() >= 0.5f;
    // The half-pixel inset puts the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the component.
    const auto k = b.reduced(0.5f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1e1f23), 0.0f, k.getY(),
                                           juce::Colour(0xff0b0c0d), 0.0f, k.getBottom(), false));
    g.fillRoundedRectangle(k, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawRoundedRectangle(k, 4.0f, 1.0f);

    const juce::Point<float> led(k.getX() + 10.0f, k.getCentreY());
    if (on)
    {
        g.setColour(theme.accent.withAlpha(0.35f));
        fillDisc(g, led, 5.0f);
        g.setColour(theme.accent);
    }
    else
    {
        g.setColour(juce::Colour(0xff3a3e44));
    }
    fillDisc(g, led, 2.5f);

    g.setColour(juce::Colour(0xffd9dde1).withAlpha(on ? 0.95f : 0.7f));
    g.setFont(theme.font(8.0f, true).withExtraKerningFactor(0.14f));
    const float left = k.getX() + 17.0f;
    // The text begins clear of the lamp's halo, which ends 15 pixels in from the key's left edge.
    // On a key too narrow for any text the width stops at zero instead of turning negative.
    g.drawText(keyText.toUpperCase(),
               juce::Rectangle<float>(left, k.getY(), std::max(0.0f, k.getRight() - 5.0f - left),
                                      k.getHeight()),
               juce::Justification::centred, false);
}

void FaceControl::paintSegments(juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto& theme = lookAndFeel.theme;
    // Fewer than two labels are drawn as one segment, always selected; with no label at all, the
    // string array returns an empty string for index 0.
    const int n = spec.labels.size() >= 2 ? spec.labels.size() : 1;
    // Inverse of index / (n - 1): with three labels, position 0.5 selects segment 1.
    const int selected = nearest(position() * static_cast<float>(n - 1));
    const auto k = b.reduced(0.5f);

    g.setColour(juce::Colour(0xff0b0c0d));
    g.fillRoundedRectangle(k, 4.0f);
    g.setFont(theme.font(8.4f, true));
    const float w = k.getWidth() / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> segment(k.getX() + static_cast<float>(i) * w, k.getY(), w,
                                             k.getHeight());
        if (i == selected)
        {
            g.setColour(theme.accent);
            g.fillRoundedRectangle(segment.reduced(1.0f), 3.0f);
            g.setColour(juce::Colour(0xff111214));
        }
        else
        {
            g.setColour(juce::Colour(0xffb8bec5));
        }
        g.drawText(spec.labels[i], segment, juce::Justification::centred, false);
    }
    // Drawn last so that the selected segment's fill does not cover the outline.
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawRoundedRectangle(k, 4.0f, 1.0f);
}

} // namespace qelmora::hw
