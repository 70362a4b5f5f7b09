/*
 * Draws the front panel: panelArt shades a metal plate pixel by pixel, gathers the printing in one
 * mask, lays it on as ink, then composites four screws on top. Scales, legends and section lines
 * are placed in art pixels and scaled by artScale, while plate, screw and the distance fields work
 * in canvas pixels. For the section lines each section's print is drawn alone and turned into a
 * distance field, and the borders where the nearest section changes are simplified, levelled and
 * stroked. That step calls the same print functions as the panel, so changing their geometry also
 * moves the lines.
 */
#include "Art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace artgen
{
namespace
{
constexpr float pi = 3.14159265358979f;

// Print geometry in art pixels, measured from a knob's centre.
constexpr float tickInner = 69.5f;
// Also the radius of the disc that stands for a knob in printSectionLines, and the base from which
// label positions are measured, so a change here moves labels and section lines too.
constexpr float majorTickOuter = 80.0f;
constexpr float minorTickOuter = 74.5f;
constexpr float majorTickWidth = 2.0f;
constexpr float minorTickWidth = 1.3f;
// Degrees. With the default travel of -135 to 135 this gives ten positions, less those already
// taken by a scale mark.
constexpr float minorTickStep = 30.0f;
constexpr float labelGap = 4.5f;
constexpr float scaleTextHeight = 15.0f;
constexpr float legendTextHeight = 16.5f;
// Distance between the centres of knob and legend. A text box 16.5 high centred at 91 starts at
// 82.75, which leaves 2.75 beyond the end of a major tick.
constexpr float legendDrop = 91.0f;
constexpr float sectionLineWidth = 1.6f;
constexpr float sectionLineMargin = 16.0f;
constexpr float sectionLineAlpha = 0.55f;
// Art pixels by which a simplified line may stray from the true border between two sections.
constexpr float sectionLineTolerance = 12.0f;
// Rise over run below which a stretch is made level: one 100 wide qualifies if it rises less than
// 20.
constexpr float levelSlope = 0.2f;

// Measured from both edges to the screw's centre, so a head of radius 21 ends 19 art pixels from
// the edge.
constexpr float screwInset = 40.0f;
constexpr float screwRadius = 21.0f;

// Base colour of the plate, which plate() multiplies by a single brightness so that the hue stays
// the same in light and shade.
Vec3 paint()
{
    return {0.158f, 0.166f, 0.18f};
}

// Brushed, painted aluminium: streaks along the rows, light falling off towards the bottom, a
// soft sheen where the light catches it and a chamfered edge.
Rgba plate(int x, int y, int w, int h)
{
    // All lengths below are canvas pixels, so a different artScale changes how coarse the brushing
    // looks on the panel.
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto u = fx / static_cast<float>(w), v = fy / static_cast<float>(h);
    // Dividing x by far more than y stretches the noise into horizontal streaks. The weights add
    // up to 1, which keeps the sum within -1 to 1 and the change in brightness within 3 percent.
    const auto streak = 0.5f * valueNoise(fx / 240.0f, fy / 1.4f, 1u) +
                        0.3f * valueNoise(fx / 70.0f, fy / 0.8f, 2u) +
                        0.2f * hashNoise(x / 5, y, 3u);
    // Brightness runs from 1.1 at the top centre to about 0.8 in the bottom corners.
    const auto falloff = 1.1f - 0.2f * v - 0.1f * (2.0f * u - 1.0f) * (2.0f * u - 1.0f);
    // Zero along a slanted line through u = 0.2, v = 0.16, where the sheen peaks at 0.07. At 0.1
    // off that axis it has dropped to about 0.042.
    const auto sheenAxis = (u - 0.2f) * 0.45f + (v - 0.16f);
    const auto sheen = 0.07f * std::exp(-sheenAxis * sheenAxis / 0.02f);
    auto k = falloff * (1.0f + 0.03f * streak) + sheen;

    const auto chamfer = 3.0f;
    const auto left = fx, top = fy, right = static_cast<float>(w - 1 - x),
               bottom = static_cast<float>(h - 1 - y);
    // The top and left edges catch the light and the other two fall into shade. The <= lets the
    // lit side win a tie, as in the top right corner pixel, where top and right are both 0.
    if (std::min({left, top}) < chamfer && std::min(left, top) <= std::min(right, bottom))
        k += 0.16f;
    else if (std::min(right, bottom) < chamfer)
        k -= 0.08f;
    // Darkens just the outermost ring of pixels, after the chamfer has been added.
    if (std::min({left, top, right, bottom}) < 1.0f)
        k *= 0.45f;

    const auto p = paint();
    return opaque(p.x * k, p.y * k, p.z * k);
}

// Colour of one sample at offset (dx, dy) from the screw's centre, in canvas pixels. Outside the
// head it returns a partly transparent shadow, so the result has to be composited over the plate
// rather than stored.
Rgba screw(float dx, float dy, float radius, float slotAngle)
{
    const auto rho = std::hypot(dx, dy);
    const auto rim = radius * 1.12f;
    if (rho > rim)
    {
        // The head's shadow on the plate.
        const auto s =
            0.5f * std::erfc((std::hypot(dx - 0.06f * radius, dy - 0.1f * radius) - radius) /
                             (0.12f * radius));
        // Black needs no premultiplying, so alpha alone carries the shadow. Its centre is shifted
        // right and down, away from the light, and it fades smoothly across the edge instead of
        // stopping there.
        return {0.0f, 0.0f, 0.0f, 0.55f * s};
    }
    if (rho > radius)
        return opaque(0.03f, 0.03f, 0.035f); // countersink gap

    // Pan head: a dome with a cross recess.
    const auto t = rho / radius;
    // Nearly flat in the middle and steep close to the rim: the slope is 0 at the centre, 0.125 at
    // half the radius and 1.85 at the edge.
    const auto slope = 0.25f * t + 1.6f * std::pow(smoothStep(0.7f, 1.0f, t), 1.5f);
    // The centre has no outward direction, and dividing by rho = 0 there would give an invalid
    // normal.
    auto n = rho > 0.0f ? normalised({dx / rho * slope, dy / rho * slope, 1.0f})
                        : Vec3{0.0f, 0.0f, 1.0f};
    Vec3 base{0.6f, 0.61f, 0.62f};
    const auto c = std::cos(slotAngle), s = std::sin(slotAngle);
    // Offset turned into the recess's own axes, so both arms of the cross can be tested as plain
    // boxes whatever the slot angle.
    const auto a = dx * c + dy * s, b = -dx * s + dy * c;
    const auto arm = 0.5f * radius, half = 0.075f * radius;
    const auto inSlot =
        (std::abs(a) < arm && std::abs(b) < half) || (std::abs(b) < arm && std::abs(a) < half);
    if (inSlot)
    {
        // Recess walls facing the light catch a little of it.
        base = {0.12f, 0.12f, 0.13f};
        n = normalised({-0.4f * (a > 0.0f ? 1.0f : -1.0f), 0.0f, 1.0f});
    }
    const auto diffuse = std::max(0.0f, dot(n, lightDirection()));
    const auto spec =
        (inSlot ? 0.1f : 0.75f) * std::pow(std::max(0.0f, dot(n, halfVector())), 36.0f);
    const auto grain = 1.0f + 0.04f * std::sin(rho * 3.1f);
    const auto k = (0.32f + 0.8f * diffuse) * grain;
    // Highlights may exceed 1 here. They are averaged with their neighbours first and clamped only
    // when the canvas is converted to 8 bits.
    return opaque(base.x * k + spec, base.y * k + spec, base.z * k + spec);
}

// Bounds of the text when its baseline starts at (0, 0), so y is normally negative. textAt relies
// on that origin.
juce::Rectangle<float> inkBounds(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true);
}

// Draws text so that its ink is centred on (x, y).
void textAt(juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float y)
{
    // The baseline start is moved by the box's centre: with a centre of (12, -5) and a target of
    // (100, 50), the line starts at (88, 55).
    const auto ink = inkBounds(font, text);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x - ink.getCentreX(), y - ink.getCentreY());
    glyphs.draw(g);
}

// Zero degrees points up and angles grow clockwise, since y runs downwards: 90 degrees gives (cx +
// radius, cy).
juce::Point<float> polar(float cx, float cy, float radius, float degrees)
{
    const auto a = degrees * pi / 180.0f;
    return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

void printScale(juce::Graphics& g, const Knob& knob, const Fonts& fonts)
{
    // Only the alpha of this drawing is read later, by printMask and distanceField. The real ink
    // colour is chosen in panelArt.
    g.setColour(juce::Colours::white);
    // The extra 0.01 keeps the last tick when repeated addition lands slightly past angleMax.
    for (auto a = knob.angleMin; a <= knob.angleMax + 0.01f; a += minorTickStep)
    {
        // A minor tick within one degree of a mark is left out, as the longer major tick covers
        // that place.
        const auto onMajor =
            std::any_of(knob.scale.begin(), knob.scale.end(),
                        [a](const ScaleMark& m) { return std::abs(m.angle - a) < 1.0f; });
        if (!onMajor)
            g.drawLine(juce::Line<float>(polar(knob.cx, knob.cy, tickInner, a),
                                         polar(knob.cx, knob.cy, minorTickOuter, a)),
                       minorTickWidth);
    }

    const auto font = fonts.condensed(scaleTextHeight, true);
    for (const auto& m : knob.scale)
    {
        g.drawLine(juce::Line<float>(polar(knob.cx, knob.cy, tickInner, m.angle),
                                     polar(knob.cx, knob.cy, majorTickOuter, m.angle)),
                   majorTickWidth);
        if (m.label.isEmpty())
            continue;

        // Keep the same clearance from the tick end whatever the text's shape and direction.
        const auto ink = inkBounds(font, m.label);
        const auto a = m.angle * pi / 180.0f;
        const auto sx = std::abs(std::sin(a)), sy = std::abs(std::cos(a));
        // Distance from the text's centre to the edge of its box along the tick's direction. For a
        // box of 20 by 10 it is 10 at 90 degrees and 5 at 0 degrees, which puts the centres at
        // 94.5 and 89.5 from the knob. The 1e-3 limits avoid dividing by almost zero when the
        // direction runs parallel to a side.
        const auto reach = std::min(sx > 1e-3f ? ink.getWidth() * 0.5f / sx : 1e9f,
                                    sy > 1e-3f ? ink.getHeight() * 0.5f / sy : 1e9f);
        const auto at = polar(knob.cx, knob.cy, majorTickOuter + labelGap + reach, m.angle);
        textAt(g, font, m.label, at.x, at.y);
    }

    // The legend goes under the knob, or over it where the scale leaves the top free.
    const auto topFree = std::none_of(knob.scale.begin(), knob.scale.end(),
                                      [](const ScaleMark& m) { return std::abs(m.angle) < 45.0f; });
    // A mark within 45 degrees of the top sends the legend below. A knob without marks counts as
    // free and gets its legend above.
    textAt(g, fonts.condensed(legendTextHeight, true), knob.label, knob.cx,
           topFree ? knob.cy - legendDrop : knob.cy + legendDrop);
}

void printSwitchLabel(juce::Graphics& g, const Switch& s, const Layout& layout, const Fonts& fonts)
{
    // Above or below the box, whichever leaves more room to the nearest knob.
    const auto above = juce::Point<float>(s.box.getCentreX(), s.box.getY() - 13.0f);
    const auto below = juce::Point<float>(s.box.getCentreX(), s.box.getBottom() + 13.0f);
    const auto room = [&layout](juce::Point<float> p)
    {
        // With no knobs at all both candidates keep this value, and the strict comparison below
        // then picks the place under the box, as it does for any tie.
        auto nearest = 1e9f;
        for (const auto& k : layout.knobs)
            nearest = std::min(nearest, p.getDistanceFrom({k.cx, k.cy}));
        return nearest;
    };
    const auto at = room(above) > room(below) ? above : below;
    textAt(g, fonts.condensed(legendTextHeight, true), s.label, at.x, at.y);
}

// The part of the id before the first underscore, so "eq_low" belongs to "eq". An id without an
// underscore is a section of its own name.
juce::String sectionOf(const juce::String& controlId)
{
    return controlId.upToFirstOccurrenceOf("_", false, false);
}

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void distanceLine(const float* f, float* d, int n, std::vector<int>& v, std::vector<float>& z)
{
    // Builds the lower envelope of the parabolas (x - p)^2 + f[p]: v lists their sources from left
    // to right, and z[i] to z[i + 1] is the span where v[i] is lowest. That takes n entries in v
    // and n + 1 in z. Input and output are squared distances, so a second pass can add the other
    // axis.
    constexpr float inf = 1e20f;
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q)
    {
        float s;
        for (;;)
        {
            const auto p = v[static_cast<size_t>(k)];
            // Where the parabolas of p and q cross. With ink at 0 and 4 this is 16 / 8 = 2, so
            // pixels up to 2 measure to the first and those from 3 on to the second.
            s = ((f[q] + static_cast<float>(q * q)) - (f[p] + static_cast<float>(p * p))) /
                static_cast<float>(2 * q - 2 * p);
            if (s > z[static_cast<size_t>(k)] || k == 0)
                break;
            // The new parabola takes over before the last one's span begins, so the last one is
            // nowhere lowest and is dropped.
            --k;
        }
        // Even the first parabola is beaten over its whole span, so the envelope starts again with
        // q alone.
        if (s <= z[static_cast<size_t>(k)])
        {
            v[0] = q;
            z[0] = -inf;
            z[1] = inf;
            k = 0;
            continue;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k + 1)] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q)
    {
        // Needs no bound on k, because the last span ends at inf and q rises steadily.
        while (z[static_cast<size_t>(k + 1)] < static_cast<float>(q))
            ++k;
        const auto p = v[static_cast<size_t>(k)];
        d[q] = static_cast<float>((q - p) * (q - p)) + f[p];
    }
}

// Distance in pixels from every pixel to the nearest inked pixel of the mask.
std::vector<float> distanceField(const juce::Image& mask)
{
    const auto w = mask.getWidth(), h = mask.getHeight();
    const juce::Image::BitmapData data(mask, juce::Image::BitmapData::readOnly);
    std::vector<float> field(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field[static_cast<size_t>(y * w + x)] =
                data.getPixelColour(x, y).getAlpha() > 64 ? 0.0f : 1e20f;

    // The scratch buffers serve both passes, so they are sized for the longer side, with one extra
    // entry for z.
    const auto n = std::max(w, h);
    std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n)),
        z(static_cast<size_t>(n + 1));
    std::vector<int> v(static_cast<size_t>(n));
    // Columns first, leaving squared vertical distances that the row pass uses as its starting
    // heights. Ink 3 across and 4 down gives 9 + 16 = 25, and the root, taken only at the end, is
    // 5.
    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            in[static_cast<size_t>(y)] = field[static_cast<size_t>(y * w + x)];
        distanceLine(in.data(), out.data(), h, v, z);
        for (int y = 0; y < h; ++y)
            field[static_cast<size_t>(y * w + x)] = out[static_cast<size_t>(y)];
    }
    for (int y = 0; y < h; ++y)
    {
        // The row is read in place but written to out, since distanceLine still needs its input
        // while it fills the result.
        distanceLine(field.data() + y * w, out.data(), w, v, z);
        for (int x = 0; x < w; ++x)
            field[static_cast<size_t>(y * w + x)] = std::sqrt(out[static_cast<size_t>(x)]);
    }
    return field;
}

// Douglas-Peucker: the fewest corners that stay within `tolerance` of the path.
std::vector<juce::Point<float>> simplified(const std::vector<juce::Point<float>>& path,
                                           float tolerance)
{
    if (path.size() < 3)
        return path;
    const juce::Line<float> chord(path.front(), path.back());
    size_t far = 0;
    auto farthest = 0.0f;
    for (size_t i = 1; i + 1 < path.size(); ++i)
        if (juce::Point<float> onChord; chord.getDistanceFromPoint(path[i], onChord) > farthest)
        {
            farthest = chord.getDistanceFromPoint(path[i], onChord);
            far = i;
        }
    // With a tolerance of 0 or more, passing this test means an inner point was found, so both
    // halves below are shorter than the path and the recursion ends.
    if (farthest <= tolerance)
        return {path.front(), path.back()};
    auto left =
        simplified({path.begin(), path.begin() + static_cast<std::ptrdiff_t>(far) + 1}, tolerance);
    const auto right =
        simplified({path.begin() + static_cast<std::ptrdiff_t>(far), path.end()}, tolerance);
    // Both halves contain the split point, so the right one gives up its copy.
    left.insert(left.end(), right.begin() + 1, right.end());
    return left;
}

// The height near `guess` at which a level rule from x0 to x1 keeps farthest from all print.
float bestLevel(const std::vector<std::vector<float>>& fields, int w, int h, float k, float x0,
                float x1, float guess)
{
    // Art pixels: 65 heights are tried, from 16 above the guess to 16 below it.
    constexpr float search = 16.0f, step = 0.5f;
    auto best = guess, bestClearance = -1.0f;
    for (auto y = guess - search; y <= guess + search; y += step)
    {
        // The candidate is in art pixels and the fields are indexed in canvas pixels. Clamping
        // keeps the lookup inside when the guess lies near the panel's edge.
        const auto py = juce::jlimit(0, h - 1, static_cast<int>(y * k));
        auto clearance = 1e20f;
        for (auto x = x0; x <= x1; x += 1.0f)
        {
            const auto px = juce::jlimit(0, w - 1, static_cast<int>(x * k));
            for (const auto& f : fields)
                clearance = std::min(clearance, f[static_cast<size_t>(py * w + px)]);
        }
        // A height has to be clearly better to replace the current one, so among equal clearances
        // the uppermost stays. Starting from -1 makes the first candidate count.
        if (clearance > bestClearance + 0.01f)
        {
            bestClearance = clearance;
            best = y;
        }
    }
    return best;
}

// Lines between the bands run where the nearest print changes band, so they keep as far from
// every legend as the staggered knobs allow.
void printSectionLines(juce::Image& mask, const Layout& layout, const Fonts& fonts)
{
    const auto k = layout.artScale;
    const auto w = mask.getWidth(), h = mask.getHeight();
    juce::StringArray sections;
    for (const auto& knob : layout.knobs)
        sections.addIfNotAlreadyThere(sectionOf(knob.id));
    for (const auto& s : layout.switches)
        sections.addIfNotAlreadyThere(sectionOf(s.id));

    std::vector<std::vector<float>> fields;
    for (const auto& section : sections)
    {
        // A separate blank image for each section, so that its field measures distance to its own
        // print alone. The index in fields matches the index in sections.
        juce::Image own(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g(own);
        g.addTransform(juce::AffineTransform::scale(k));
        g.setColour(juce::Colours::white);
        for (const auto& knob : layout.knobs)
            if (sectionOf(knob.id) == section)
            {
                printScale(g, knob, fonts);
                // Fills the knob's whole area, otherwise the unprinted middle would look like free
                // space and lines could run through it.
                g.fillEllipse(knob.cx - majorTickOuter, knob.cy - majorTickOuter,
                              2.0f * majorTickOuter, 2.0f * majorTickOuter);
            }
        for (const auto& s : layout.switches)
            if (sectionOf(s.id) == section)
            {
                printSwitchLabel(g, s, layout, fonts);
                g.fillRect(s.box);
            }
        fields.push_back(distanceField(own));
    }
    // With fewer than two sections there is no border to draw.
    if (fields.size() < 2)
        return;

    // Where the nearest section changes down each column, per pair of sections.
    std::map<std::pair<int, int>, std::vector<juce::Point<float>>> crossings;
    const auto nearest = [&fields, w](int x, int y)
    {
        int best = 0;
        // The strict comparison gives a tie to the section listed first, so equal distances
        // produce one stable border.
        for (size_t i = 1; i < fields.size(); ++i)
            if (fields[i][static_cast<size_t>(y * w + x)] <
                fields[static_cast<size_t>(best)][static_cast<size_t>(y * w + x)])
                best = static_cast<int>(i);
        return best;
    };
    for (int x = 0; x < w; ++x)
    {
        auto above = nearest(x, 0);
        for (int y = 1; y < h; ++y)
        {
            const auto here = nearest(x, y);
            // Ordering the indices puts A above B and B above A into the same list. The point lies
            // at the middle of the column and on the edge between two rows: at k = 2, x = 100 and
            // y = 301 it is (50.25, 150.5).
            if (here != above)
                crossings[{std::min(here, above), std::max(here, above)}].push_back(
                    {(static_cast<float>(x) + 0.5f) / k, static_cast<float>(y) / k});
            above = here;
        }
    }

    juce::Graphics g(mask);
    g.addTransform(juce::AffineTransform::scale(k));
    // Trims the lines near the left and right edges. Their shape is still worked out over the full
    // width.
    g.reduceClipRegion(juce::Rectangle<float>(sectionLineMargin, 0.0f,
                                              layout.artWidth - 2.0f * sectionLineMargin,
                                              layout.artHeight)
                           .getSmallestIntegerContainer());
    g.setColour(juce::Colours::white.withAlpha(sectionLineAlpha));
    for (auto& [pair, points] : crossings)
    {
        // Printed rules are straight: keep only the corners of the path between the bands.
        std::vector<std::vector<juce::Point<float>>> runs{{}};
        for (const auto& p : points)
        {
            // Points arrive column by column, so a larger step means that this pair had no border
            // in between. At k = 2 neighbouring columns are 0.5 apart and pass the limit of 0.75,
            // while one missing column makes 1.0 and starts a new run.
            if (!runs.back().empty() && p.x - runs.back().back().x > 1.5f / k)
                runs.emplace_back();
            runs.back().push_back(p);
        }
        for (const auto& run : runs)
        {
            if (run.size() < 2)
                continue;
            auto corners = simplified(run, sectionLineTolerance);
            // Nearly level stretches become level, the way a rule would be laid out by hand.
            for (size_t i = 1; i < corners.size(); ++i)
            {
                auto& a = corners[i - 1];
                auto& b = corners[i];
                // A vertical stretch never qualifies, since its width of 0 makes the limit 0.
                if (std::abs(b.y - a.y) < levelSlope * std::abs(b.x - a.x))
                {
                    const auto level = bestLevel(fields, w, h, k, std::min(a.x, b.x),
                                                 std::max(a.x, b.x), 0.5f * (a.y + b.y));
                    a.y = level;
                    b.y = level;
                }
            }
            juce::Path path;
            path.startNewSubPath(corners.front());
            for (size_t i = 1; i < corners.size(); ++i)
                path.lineTo(corners[i]);
            g.strokePath(path, juce::PathStrokeType(sectionLineWidth, juce::PathStrokeType::mitered,
                                                    juce::PathStrokeType::butt));
        }
    }
}
} // namespace

// Callers in this file draw under the artScale transform, so the height they pass is in art
// pixels.
juce::Font Fonts::condensed(float height, bool bold) const
{
    return juce::Font(bold ? condensedBold : condensedRegular).withHeight(height);
}

juce::Font Fonts::sans(float height, bool bold) const
{
    return juce::Font(bold ? sansBold : sansRegular).withHeight(height);
}

// The order matters: the plate fills every pixel, the ink goes over it, and the screws come last
// so that they and their shadows cover both.
Canvas panelArt(const Layout& layout, const Fonts& fonts)
{
    const auto k = layout.artScale;
    const auto w = static_cast<int>(std::lround(layout.artWidth * k));
    const auto h = static_cast<int>(std::lround(layout.artHeight * k));
    Canvas canvas(w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.at(x, y) = plate(x, y, w, h);

    // Printing: everything that is ink goes into one mask first, then onto the plate at once.
    juce::Image mask(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g(mask);
        g.addTransform(juce::AffineTransform::scale(k));
        for (const auto& knob : layout.knobs)
            printScale(g, knob, fonts);
        for (const auto& s : layout.switches)
            printSwitchLabel(g, s, layout, fonts);
    }
    printSectionLines(mask, layout, fonts);
    const auto ink = opaque(0.9f, 0.89f, 0.86f);
    // Opacity varies between 0.84 and 0.96 from pixel to pixel, so a little of the plate shows
    // through the ink. The noise is repeatable and gives the same panel each time.
    canvas.printMask(mask, ink, [](int x, int y) { return 0.9f + 0.06f * hashNoise(x, y, 7u); });

    // Fixed, differing slot angles in radians, matched by index to the corners below.
    const auto screwAngles = std::array<float, 4>{0.35f, 1.2f, -0.4f, 0.8f};
    const auto corners = std::array<juce::Point<float>, 4>{
        juce::Point<float>{screwInset, screwInset},
        {layout.artWidth - screwInset, screwInset},
        {screwInset, layout.artHeight - screwInset},
        {layout.artWidth - screwInset, layout.artHeight - screwInset}};
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const auto c = corners[i] * k;
        const auto r = screwRadius * k;
        // Half as wide again as the head on each side, enough for the shadow to fade to almost
        // nothing before the square ends.
        const auto area = juce::Rectangle<float>(c.x - 1.5f * r, c.y - 1.5f * r, 3.0f * r, 3.0f * r)
                              .getSmallestIntegerContainer();
        // Sixteen samples per pixel smooth the edges of head and slot. The lambda runs inside this
        // call, so capturing the loop's locals by reference is fine.
        canvas.shade(area, 4,
                     [&](float x, float y) { return screw(x - c.x, y - c.y, r, screwAngles[i]); });
    }
    return canvas;
}

} // namespace artgen
