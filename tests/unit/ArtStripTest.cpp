/*
 * Checks the pictures of the knob and switch strips against the layout and the unit's band table:
 * their size, the pointer's angle, the steady shading, the cap's colour and the contrast between
 * switch states. A strip stacks equal frames, so row y of frame f is picture row f times the frame
 * height plus y. knobFrames gathers a knob strip's picture, geometry and mean luminance, and
 * pointerAngle measures a frame against that mean. The tests that start from a control reach its
 * frames through stripOf or its strip name.
 */
#include "tests/unit/ArtResources.h"
#include "units/ombrix/OmbrixUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace arttest;

struct StripCase
{
    const char* control; // a control drawn from the strip
    // Stated here and not read from the layout, so that the layout's own count is tested too.
    int frames;
};

void PrintTo(const StripCase& c, std::ostream* os)
{
    *os << c.control;
}

// A knob names an entry in the layout's shared strips table, while any other control carries its
// frames in itself. Either way the result has an image and a frame size; it is void if the lookup
// fails.
juce::var stripOf(const juce::var& root, const juce::var& control)
{
    if (control.getProperty("type", {}).toString() == "knob")
        return root.getProperty("strips", {})
            .getProperty(control.getProperty("strip", {}).toString(), {});
    return control.getProperty("frames", {});
}

class ArtStrip : public testing::TestWithParam<StripCase>
{
};

TEST_P(ArtStrip, ImageHoldsTheLayoutsFramesStackedVertically)
{
    const auto root = layout();
    const auto control = controlById(root, GetParam().control);
    ASSERT_TRUE(control.isObject());
    const auto strip = stripOf(root, control);
    ASSERT_TRUE(strip.isObject());

    EXPECT_EQ(static_cast<int>(strip.getProperty("count", 0)), GetParam().frames);
    // A strip that names no layout counts as vertical.
    EXPECT_EQ(strip.getProperty("layout", "vertical").toString(), "vertical");

    const auto image = imageFor(strip.getProperty("image", {}).toString());
    ASSERT_TRUE(image.isValid()) << strip.getProperty("image", {}).toString();
    const auto* size = strip.getProperty("frame_size", {}).getArray();
    ASSERT_NE(size, nullptr);
    // The picture has to fit without spare rows: 64 frames, each 100 high, need a height of
    // exactly 6400.
    EXPECT_EQ(image.getWidth(), static_cast<int>((*size)[0]));
    EXPECT_EQ(image.getHeight(), static_cast<int>((*size)[1]) * GetParam().frames);
    EXPECT_TRUE(image.hasAlphaChannel()) << "a strip is drawn over the art";

    // Switch frames are stretched over their boxes: they must have the boxes' shape.
    if (const auto* box = control.getProperty("bounds", {}).getArray();
        box != nullptr && box->size() >= 4)
    {
        // Dividing the two aspects makes the tolerance relative. The box of hf_bell, 96.8 by 95.0,
        // has an aspect of 1.019, so frames between about 1.009 and 1.029 pass.
        const auto boxAspect = number((*box)[2]) / number((*box)[3]);
        const auto frameAspect = number((*size)[0]) / number((*size)[1]);
        EXPECT_NEAR(frameAspect / boxAspect, 1.0f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStrip, ArtStrip,
                         testing::Values(StripCase{"hf_gain", 64}, StripCase{"hmf_gain", 64},
                                         StripCase{"lmf_gain", 64}, StripCase{"lf_gain", 64},
                                         StripCase{"hf_bell", 2}, StripCase{"lf_bell", 2},
                                         StripCase{"eq_in", 2}));

// Luminance of one frame of a vertical strip.
std::vector<float> frameLuminance(const juce::Image& strip, int frame, int size)
{
    // Takes frames to be square, size pixels each way, and stores them row by row.
    std::vector<float> lum(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto c = strip.getPixelAt(x, frame * size + y);
            // getPixelAt gives the colour without its alpha applied, so a clear pixel could still
            // look bright; the product is its brightness over black.
            lum[static_cast<size_t>(y * size + x)] = luminance(c) * c.getFloatAlpha();
        }
    return lum;
}

// What the knob tests measure with. Centre and radius are converted to frame pixels, so loops over
// a frame can compare distances directly, and mean has one entry per frame pixel in the order of
// frameLuminance. A bodyRadius of 0 means that no control uses the strip.
struct KnobFrames
{
    juce::Image strip;
    int size = 0, count = 0;
    float centre = 0.0f, bodyRadius = 0.0f; // frame pixels
    std::vector<float> mean;                // luminance averaged over every frame
};

// The strip has to be in the layout with its centre_in_frame and rect arrays, as their elements
// are read straight away. A picture that can't be decoded leaves size at 0 and mean empty, which
// the callers catch with isValid().
KnobFrames knobFrames(const char* stripName)
{
    const auto root = layout();
    const auto strip = root.getProperty("strips", {}).getProperty(stripName, {});
    KnobFrames k;
    k.strip = imageFor(strip.getProperty("image", {}).toString());
    // The width serves as the frame's height too, since knob frames are square.
    k.size = k.strip.getWidth();
    k.count = static_cast<int>(strip.getProperty("count", 0));
    // The x coordinate alone is kept and used for both axes.
    k.centre = number((*strip.getProperty("centre_in_frame", {}).getArray())[0]);
    // The radius is in art pixels and the strip is drawn this wide there. On a frame of 100 pixels
    // drawn 200 wide, a radius of 65.4 becomes 32.7.
    const auto drawn = number((*strip.getProperty("rect", {}).getArray())[2]);
    // Every knob on a strip has the same radius; take the first one using it.
    if (auto* controls = root.getProperty("controls", {}).getArray())
        for (const auto& c : *controls)
            if (c.getProperty("strip", {}).toString() == stripName && k.bodyRadius == 0.0f)
                k.bodyRadius =
                    number(c.getProperty("radius", {})) * static_cast<float>(k.size) / drawn;

    k.mean.assign(static_cast<size_t>(k.size * k.size), 0.0f);
    for (int f = 0; f < k.count; ++f)
    {
        const auto lum = frameLuminance(k.strip, f, k.size);
        for (size_t i = 0; i < lum.size(); ++i)
            k.mean[i] += lum[i] / static_cast<float>(k.count);
    }
    return k;
}

// The pointer is what differs from the average of all frames. Its angle, clockwise from
// 12 o'clock, is the direction of the brightness that the frame has above that average on the cap.
float pointerAngle(const KnobFrames& k, int frame)
{
    const auto lum = frameLuminance(k.strip, frame, k.size);
    double east = 0.0, north = 0.0;
    for (int y = 0; y < k.size; ++y)
        for (int x = 0; x < k.size; ++x)
        {
            // Half a pixel is added to measure from the pixel's centre and not from its corner.
            const auto dx = static_cast<float>(x) + 0.5f - k.centre,
                       dy = static_cast<float>(y) + 0.5f - k.centre;
            const auto r = std::hypot(dx, dy);
            // Stays on the cap, away from its rim. Skipping the middle also keeps r above zero for
            // the divisions below, provided bodyRadius is positive.
            if (r < 0.2f * k.bodyRadius || r > 0.6f * k.bodyRadius)
                continue;
            const auto i = static_cast<size_t>(y * k.size + x);
            // Where other frames have their pointer, this one is darker than the mean. Those
            // pixels get no weight, or they would pull on the direction.
            const auto above = std::max(0.0f, lum[i] - k.mean[i]);
            east += above * dx / r;
            north -= above * dy / r;
        }
    // The sums add up unit vectors weighted by brightness. With east first, atan2 measures
    // clockwise from the top: east 1 and north 0 give 90 degrees. The result does not depend on
    // how bright the pointer is, just on where it lies.
    return static_cast<float>(std::atan2(east, north)) / degreesToRadians;
}

struct PointerCase
{
    const char* strip;
    int frame;
    float degrees;
};

void PrintTo(const PointerCase& c, std::ostream* os)
{
    *os << c.strip << " frame " << c.frame;
}

class KnobPointer : public testing::TestWithParam<PointerCase>
{
};

TEST_P(KnobPointer, PointsAtTheFramesAngle)
{
    const auto k = knobFrames(GetParam().strip);
    ASSERT_TRUE(k.strip.isValid());
    ASSERT_GT(k.bodyRadius, 0.0f);
    // Neighbouring frames are 300 / 63 = 4.76 degrees apart, so a tolerance of 2 also tells a
    // frame from the ones next to it.
    EXPECT_NEAR(pointerAngle(k, GetParam().frame), GetParam().degrees, 2.0f);
}

// Frame i shows -150 + 300 i / 63 degrees.
INSTANTIATE_TEST_SUITE_P(
    EndsAndMiddle, KnobPointer,
    testing::Values(PointerCase{"knob_1", 0, -150.0f}, PointerCase{"knob_1", 63, 150.0f},
                    PointerCase{"knob_1", 21, -50.0f}, PointerCase{"knob_2", 0, -150.0f},
                    PointerCase{"knob_2", 63, 150.0f}, PointerCase{"knob_3", 0, -150.0f},
                    PointerCase{"knob_3", 63, 150.0f}, PointerCase{"knob_4", 0, -150.0f},
                    PointerCase{"knob_4", 63, 150.0f}, PointerCase{"knob_4", 42, 50.0f}));

// Light and shadow belong to the room, not to the knob: only the cap's markings may turn.
TEST(KnobPointer, ShadowAndCapShadingStayPutWhileTheKnobTurns)
{
    const auto k = knobFrames("knob_1");
    ASSERT_TRUE(k.strip.isValid());
    int outside = 0, cap = 0, moved = 0;
    for (int y = 0; y < k.size; ++y)
        for (int x = 0; x < k.size; ++x)
        {
            const auto dx = static_cast<float>(x) + 0.5f - k.centre,
                       dy = static_cast<float>(y) + 0.5f - k.centre;
            const auto r = std::hypot(dx, dy);
            const auto degrees = std::atan2(dx, -dy) / degreesToRadians;
            // The shadow around the body, and the top of the cap, which neither end frame's
            // pointer crosses.
            const auto isShadow = r > k.bodyRadius + 1.5f;
            // The end frames point to -150 and 150 degrees, 90 degrees away from the edges of this
            // sector.
            const auto isCapTop =
                r > 0.25f * k.bodyRadius && r < 0.55f * k.bodyRadius && std::abs(degrees) < 60.0f;
            if (!isShadow && !isCapTop)
                continue;
            (isShadow ? outside : cap) += 1;
            // The first frame against the last, equal in all four channels: with 64 frames, row y
            // is compared with row 63 * size + y.
            if (k.strip.getPixelAt(x, y).getARGB() !=
                k.strip.getPixelAt(x, (k.count - 1) * k.size + y).getARGB())
                ++moved;
        }
    EXPECT_EQ(moved, 0);
    // Nothing can move where nothing is compared: these counts make the test fail if a wrong
    // centre or radius leaves the regions nearly empty.
    EXPECT_GT(outside, 1000);
    EXPECT_GT(cap, 100);
}

// The cap wears its band's colour from the unit's band table, so the faceplate and the curve
// display agree on which knob is which band.
class KnobCap : public testing::TestWithParam<const char*>
{
};

float hueDegrees(juce::Colour c)
{
    return c.getHue() * 360.0f;
}

TEST_P(KnobCap, WearsTheColourOfItsBand)
{
    const auto root = layout();
    const auto control = controlById(root, GetParam());
    ASSERT_TRUE(control.isObject());
    const auto stripName = control.getProperty("strip", {}).toString();
    const auto k = knobFrames(stripName.toRawUTF8());
    ASSERT_TRUE(k.strip.isValid());
    ASSERT_GT(k.bodyRadius, 0.0f);

    // The way from control to band: the face's bindings give the parameter for the control's id,
    // and the band is the one that lists this parameter as its frequency, gain or Q. band points
    // into unit, which therefore has to live until the last expectation.
    const auto unit = ombrix::makeUnit();
    const auto binding = unit.face.bindings.find(GetParam());
    ASSERT_NE(binding, unit.face.bindings.end());
    const auto& param = binding->second.param;
    const qelmora::hw::FaceSpec::EqBand* band = nullptr;
    for (const auto& b : unit.face.eqBands)
        if (b.freqParam == param || b.gainParam == param || b.qParam == param)
            band = &b;
    ASSERT_NE(band, nullptr) << param;

    // Averaged over every frame, the turning pointer fades into the cap's own colour.
    double red = 0.0, green = 0.0, blue = 0.0, weight = 0.0;
    for (int f = 0; f < k.count; ++f)
        for (int y = 0; y < k.size; ++y)
            for (int x = 0; x < k.size; ++x)
            {
                const auto dx = static_cast<float>(x) + 0.5f - k.centre,
                           dy = static_cast<float>(y) + 0.5f - k.centre;
                const auto r = std::hypot(dx, dy);
                if (r < 0.25f * k.bodyRadius || r > 0.5f * k.bodyRadius)
                    continue;
                const auto c = k.strip.getPixelAt(x, f * k.size + y);
                const auto a = c.getFloatAlpha();
                // Weighting by alpha keeps clear pixels from tinting the average, and dividing by
                // the summed weight later gives the colour back at full strength.
                red += a * c.getFloatRed();
                green += a * c.getFloatGreen();
                blue += a * c.getFloatBlue();
                weight += a;
            }
    ASSERT_GT(weight, 0.0);
    const auto cap = juce::Colour::fromFloatRGBA(static_cast<float>(red / weight),
                                                 static_cast<float>(green / weight),
                                                 static_cast<float>(blue / weight), 1.0f);

    // The hue of a near-grey says little, so the cap also has to be clearly coloured for the
    // comparison below to mean anything.
    EXPECT_GT(cap.getSaturation(), 0.3f) << cap.toDisplayString(false);
    auto apart = std::abs(hueDegrees(cap) - hueDegrees(band->colour));
    // Hues lie on a circle: 355 and 2 differ by 353 as numbers but by 7 around the circle, which
    // passes.
    apart = std::min(apart, 360.0f - apart);
    EXPECT_LT(apart, 8.0f) << band->name << ": cap " << cap.toDisplayString(false) << ", band "
                           << band->colour.toDisplayString(false);
}

INSTANTIATE_TEST_SUITE_P(EveryKnob, KnobCap,
                         testing::Values("hf_gain", "hf_freq", "hmf_gain", "hmf_freq", "hmf_q",
                                         "lmf_gain", "lmf_freq", "lmf_q", "lf_freq", "lf_gain"));

// "in" and "out" must be told apart at a glance: across the whole middle of the cap the two
// frames differ in colour or brightness, not only along a thin edge.
class SwitchStates : public testing::TestWithParam<const char*>
{
};

// Distance in RGB with alpha multiplied in, from 0 to about 1.73 between opaque black and white.
// Two clear pixels are equal whatever colour they store.
float colourDistance(juce::Colour a, juce::Colour b)
{
    // Takes the channel's getter as a member pointer, so one lambda serves red, green and blue.
    const auto premultiplied = [](juce::Colour c, float (juce::Colour::*channel)() const)
    { return (c.*channel)() * c.getFloatAlpha(); };
    const auto dr =
        premultiplied(a, &juce::Colour::getFloatRed) - premultiplied(b, &juce::Colour::getFloatRed);
    const auto dg = premultiplied(a, &juce::Colour::getFloatGreen) -
                    premultiplied(b, &juce::Colour::getFloatGreen);
    const auto db = premultiplied(a, &juce::Colour::getFloatBlue) -
                    premultiplied(b, &juce::Colour::getFloatBlue);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

TEST_P(SwitchStates, InAndOutAreToldApartAtAGlance)
{
    const auto root = layout();
    const auto control = controlById(root, GetParam());
    ASSERT_TRUE(control.isObject());
    const auto strip = stripOf(root, control);
    const auto image = imageFor(strip.getProperty("image", {}).toString());
    ASSERT_TRUE(image.isValid());
    const auto* states = control.getProperty("states", {}).getArray();
    ASSERT_NE(states, nullptr);
    // The order matters as well as the count: state 0 belongs to the upper frame and state 1 to
    // the lower.
    ASSERT_EQ(states->size(), 2);
    EXPECT_EQ((*states)[0].toString(), "out");
    EXPECT_EQ((*states)[1].toString(), "in");

    // Half the picture is one frame, so a pixel at y has its counterpart at height + y.
    const auto width = image.getWidth(), height = image.getHeight() / 2;
    int middle = 0, differing = 0;
    // The middle third each way, a ninth of the frame: for a frame of 90 by 90 that is 30 to 59 on
    // both axes, 900 pixels.
    for (int y = height / 3; y < 2 * height / 3; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x)
        {
            ++middle;
            if (colourDistance(image.getPixelAt(x, y), image.getPixelAt(x, height + y)) > 0.25f)
                ++differing;
        }
    // More than nine tenths have to differ, so of 900 pixels at least 811. An empty middle fails
    // too, as 0 is not greater than 0.
    EXPECT_GT(differing, 9 * middle / 10) << differing << " of " << middle;
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, SwitchStates, testing::Values("hf_bell", "lf_bell", "eq_in"));

} // namespace
