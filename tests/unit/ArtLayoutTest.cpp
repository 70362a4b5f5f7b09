/*
 * Checks the layout JSON against a table of expected control positions and against the background
 * picture itself. The parameterised test looks up one control per table row, compares its fields,
 * then works out the rectangle the control is drawn in and requires it to lie on the art. Two
 * further tests walk the brand zones: one pairs them with badges and keeps controls off them, the
 * other scans the picture for print there and under the switches. Coordinates are art pixels until
 * that scan scales them to the picture.
 */
#include "tests/unit/ArtResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
using namespace arttest;

// Where the art puts each control, in art pixels: knobs by centre and radius, switches by box.
struct Placement
{
    const char* id;
    const char* type;
    float cx, cy;
    float radius;     // knobs
    float x, y, w, h; // switches
    int defaultState; // switches
};

// GoogleTest finds this overload through the argument's namespace and names the case by its id
// instead of dumping the struct's bytes.
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << p.id;
}

class ArtLayout : public testing::TestWithParam<Placement>
{
};

// Anything but an array, a missing property included, gives an empty vector, so the size tells the
// caller whether the layout had the value.
std::vector<float> numbers(const juce::var& v)
{
    std::vector<float> out;
    if (auto* a = v.getArray())
        for (const auto& e : *a)
            out.push_back(number(e));
    return out;
}

TEST_P(ArtLayout, ControlSitsWhereTheArtDrawsIt)
{
    const auto root = layout();
    const auto& p = GetParam();
    const auto c = controlById(root, p.id);
    // An unknown id gives a void var; going on would only add a failure for each property read
    // from it.
    ASSERT_TRUE(c.isObject());
    EXPECT_EQ(c.getProperty("type", {}).toString(), p.type);
    EXPECT_EQ(c.getProperty("param", {}).toString(), p.id);

    const auto centre = numbers(c.getProperty("centre", {}));
    ASSERT_EQ(centre.size(), 2u);
    EXPECT_FLOAT_EQ(centre[0], p.cx);
    EXPECT_FLOAT_EQ(centre[1], p.cy);

    const auto artWidth = number(root.getProperty("image", {}).getProperty("width", {}));
    const auto artHeight = number(root.getProperty("image", {}).getProperty("height", {}));
    juce::Rectangle<float> area;
    if (juce::String(p.type) == "knob")
    {
        EXPECT_FLOAT_EQ(number(c.getProperty("radius", {})), p.radius);
        // The sweep is 300 degrees and symmetric about straight up, which puts the default of 0 at
        // its middle.
        EXPECT_FLOAT_EQ(number(c.getProperty("angle_min", {})), -150.0f);
        EXPECT_FLOAT_EQ(number(c.getProperty("angle_max", {})), 150.0f);
        EXPECT_FLOAT_EQ(number(c.getProperty("angle_default", {})), 0.0f);

        // The strip frame is drawn around the centre: it must stay on the art.
        const auto strip =
            root.getProperty("strips", {}).getProperty(c.getProperty("strip", {}).toString(), {});
        const auto drawn = numbers(strip.getProperty("rect", {}));
        const auto frame = numbers(strip.getProperty("frame_size", {}));
        const auto inFrame = numbers(strip.getProperty("centre_in_frame", {}));
        ASSERT_EQ(drawn.size(), 4u);
        ASSERT_EQ(frame.size(), 2u);
        ASSERT_EQ(inFrame.size(), 2u);
        // The frame is scaled to its drawn width, and the centre inside it by the same factor, so
        // that it lands on the control's centre. A frame 200 wide drawn 100 wide gives s = 0.5,
        // and an in-frame centre of 100 puts the left edge 50 to the left of cx.
        const auto s = drawn[2] / frame[0];
        area = {p.cx - s * inFrame[0], p.cy - s * inFrame[1], drawn[2], drawn[3]};
        // Holds only if centre_in_frame is half the frame size; the small tolerance is for float
        // rounding.
        EXPECT_NEAR(area.getCentreX(), p.cx, 0.01f) << "the knob turns about its frame's centre";
        EXPECT_NEAR(area.getCentreY(), p.cy, 0.01f);
    }
    else
    {
        // Compared without tolerance: the JSON has to hold the very decimals of the table, for the
        // control's box and for the frames' rectangle alike.
        EXPECT_EQ(numbers(c.getProperty("bounds", {})), (std::vector<float>{p.x, p.y, p.w, p.h}));
        const auto frames = c.getProperty("frames", {});
        EXPECT_EQ(numbers(frames.getProperty("rect", {})),
                  (std::vector<float>{p.x, p.y, p.w, p.h}));
        // A missing default reads as -1, which matches neither of the table's states, 0 and 1.
        EXPECT_EQ(static_cast<int>(c.getProperty("default", -1)), p.defaultState);
        EXPECT_EQ(c.getProperty("mech", {}).toString(), "push");
        area = {p.x, p.y, p.w, p.h};
    }
    // Shared edges still count as contained, so a control may reach right up to the border of the
    // art.
    EXPECT_TRUE(juce::Rectangle<float>(artWidth, artHeight).contains(area)) << area.toString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryControl, ArtLayout,
    testing::Values(
        Placement{"hf_gain", "knob", 143.8f, 216.6f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"hf_freq", "knob", 321.9f, 338.4f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"hmf_gain", "knob", 143.8f, 471.8f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"hmf_freq", "knob", 321.2f, 593.3f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"hmf_q", "knob", 144.8f, 713.9f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"lmf_gain", "knob", 145.5f, 911.1f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"lmf_freq", "knob", 322.5f, 1030.6f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"lmf_q", "knob", 146.3f, 1152.0f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"lf_freq", "knob", 323.0f, 1271.1f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"lf_gain", "knob", 148.0f, 1404.0f, 65.4f, 0, 0, 0, 0, 0},
        Placement{"hf_bell", "switch", 344.1f, 187.9f, 0, 295.7f, 140.4f, 96.8f, 95.0f, 0},
        Placement{"lf_bell", "switch", 346.6f, 1437.0f, 0, 299.9f, 1385.5f, 93.4f, 103.0f, 0},
        Placement{"eq_in", "switch", 343.4f, 814.2f, 0, 264.9f, 761.5f, 157.1f, 105.5f, 1}));

TEST(ArtLayout, BadgesCoverTheirZonesAndAvoidEveryControl)
{
    const auto root = layout();
    const auto* zones = root.getProperty("brand_zones", {}).getArray();
    const auto* badges = root.getProperty("badges", {}).getArray();
    ASSERT_NE(zones, nullptr);
    ASSERT_NE(badges, nullptr);
    ASSERT_EQ(zones->size(), 3);
    ASSERT_EQ(badges->size(), 3);

    for (const auto& zone : *zones)
    {
        const auto id = zone.getProperty("id", {}).toString();
        const auto r = numbers(zone.getProperty("rect", {}));
        ASSERT_EQ(r.size(), 4u) << id;
        const juce::Rectangle<float> rect(r[0], r[1], r[2], r[3]);

        bool badged = false;
        // Each badge with the zone's id overwrites the result, so the last one counts if an id
        // appears twice. The four numbers have to be equal, not merely close.
        for (const auto& b : *badges)
            if (b.getProperty("id", {}).toString() == id)
                badged = numbers(b.getProperty("rect", {})) == r;
        EXPECT_TRUE(badged) << id;

        // The badge is drawn under the controls' strips: a control over it would hide it.
        for (const auto& c : *root.getProperty("controls", {}).getArray())
        {
            const auto centre = numbers(c.getProperty("centre", {}));
            const auto stripName = c.getProperty("strip", {}).toString();
            const auto strip = stripName.isEmpty()
                                   ? juce::var()
                                   : root.getProperty("strips", {}).getProperty(stripName, {});
            const auto drawn = numbers(strip.getProperty("rect", {}));
            const auto reach = drawn.size() == 4 ? 0.5f * drawn[2] : 0.0f;
            const auto box = numbers(c.getProperty("bounds", {}));
            // Four bounds decide the area where the control has them. Otherwise it is a square
            // around the centre, as wide as the strip is drawn: a drawn width of 150 reaches 75 to
            // each side.
            const auto area = box.size() == 4
                                  ? juce::Rectangle<float>(box[0], box[1], box[2], box[3])
                                  : juce::Rectangle<float>(centre[0] - reach, centre[1] - reach,
                                                           2.0f * reach, 2.0f * reach);
            // Rectangles that only touch along an edge do not intersect, so a control may border
            // on a badge.
            EXPECT_FALSE(area.intersects(rect))
                << id << " and " << c.getProperty("id", {}).toString();
        }
    }
}

// The badges are drawn over the brand zones and the switch strips over their boxes: a legend or
// scale printed there would show through a badge's gaps or peek out beside a strip.
TEST(ArtLayout, BrandZonesAndSwitchBoxesAreBarePlate)
{
    const auto root = layout();
    const auto art = imageFor(root.getProperty("image", {})
                                  .getProperty("files", {})
                                  .getProperty("background", {})
                                  .toString());
    ASSERT_TRUE(art.isValid());
    // The picture may have more pixels than the layout's art size: one twice as wide gives 2. The
    // factor comes from the widths and serves both axes.
    const auto scale = static_cast<float>(art.getWidth()) /
                       number(root.getProperty("image", {}).getProperty("width", {}));

    std::vector<std::pair<juce::String, std::vector<float>>> areas;
    for (const auto& zone : *root.getProperty("brand_zones", {}).getArray())
        areas.emplace_back(zone.getProperty("id", {}).toString(),
                           numbers(zone.getProperty("rect", {})));
    for (const auto& c : *root.getProperty("controls", {}).getArray())
        if (c.getProperty("type", {}).toString() == "switch")
            areas.emplace_back(c.getProperty("id", {}).toString(),
                               numbers(c.getProperty("bounds", {})));
    // Three zones and three switches. Without the count, an entry missing from the layout would
    // just go unscanned.
    ASSERT_EQ(areas.size(), 6u);

    // Maps the pixels once for all areas. getPixelColour does no bounds check, so each scaled area
    // has to lie inside the picture.
    const juce::Image::BitmapData data(art, juce::Image::BitmapData::readOnly);
    for (const auto& [id, r] : areas)
    {
        ASSERT_EQ(r.size(), 4u) << id;
        // Started at the opposite ends of the range, so the first pixel sets both.
        auto darkest = 1.0f, brightest = 0.0f;
        for (auto y = static_cast<int>(r[1] * scale); y < static_cast<int>((r[1] + r[3]) * scale);
             ++y)
            for (auto x = static_cast<int>(r[0] * scale);
                 x < static_cast<int>((r[0] + r[2]) * scale); ++x)
            {
                const auto l = luminance(data.getPixelColour(x, y));
                darkest = std::min(darkest, l);
                brightest = std::max(brightest, l);
            }
        // The plate's grain and light falloff stay well inside this; printed ink does not.
        EXPECT_LT(brightest - darkest, 0.1f) << id;
    }
}

} // namespace
