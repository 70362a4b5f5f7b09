/*
 * Checks what a TransferDisplay reads off a measured curve and how it plots live levels. The table
 * test assigns the measured curve directly and compares the threshold, the ratio text and the
 * caption; the others pass ticks through feed() or set a curve, then look at the ring of points or
 * at the rendered image. The curves come from steps(), which samples an input-to-output function,
 * so the expected numbers follow from the function given.
 */
#include "client/hw/display/HwTransferDisplay.h"

#include "KindsFixture.h"
#include "KindsTestPorts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using kindstest::frame;
using qelmora::hw::TransferDisplay;
using Curve = std::vector<TransferDisplay::Point>;

Curve steps(const std::function<float(float)>& out)
{
    Curve c;
    // 21 points 3 dB apart run from -60 to 0 dB. The knees used below (-30, -24 and -12) each fall
    // on a point, so they can be compared exactly.
    for (int i = 0; i < 21; ++i)
    {
        const float in = -60.0f + 3.0f * static_cast<float>(i);
        c.emplace_back(in, out(in));
    }
    return c;
}

struct RatioCase
{
    const char* name;
    Curve curve;
    // No value means that the curve shows no knee, in which case the table expects no ratio text
    // either.
    std::optional<float> knee;
    juce::String ratio;
};

// The test framework prints a parameter through this operator; without it a failure would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RatioCase& c)
{
    return os << c.name;
}

class TransferRatio : public testing::TestWithParam<RatioCase>
{
};

TEST_P(TransferRatio, KneeAndRatioReadOffTheCurve)
{
    const auto& c = GetParam();
    kindstest::Look look;
    TransferDisplay d(look.lookAndFeel);
    d.measured = c.curve;
    EXPECT_EQ(d.measuredThreshold(), c.knee);
    EXPECT_EQ(d.measuredRatio(), c.ratio);
    EXPECT_EQ(d.caption(), c.ratio);
}

// A slope of 1/12.4 above the knee is shown rounded as 12:1, while a ratio of 4 keeps its decimal.
// A flat top has no finite ratio and gets a sign in place of the number. An expander, steeper than
// unity, counts as having no knee.
INSTANTIATE_TEST_SUITE_P(
    Curves, TransferRatio,
    testing::Values(
        RatioCase{"empty", {}, std::nullopt, ""},
        RatioCase{"two points", {{-6.0f, -6.0f}, {0.0f, -3.0f}}, std::nullopt, ""},
        RatioCase{"unity", steps([](float in) { return in; }), std::nullopt, ""},
        RatioCase{"compressor", steps(kindstest::ShapePort::compressorOut), -30.0f, "4.0:1"},
        RatioCase{"limiter", steps([](float in) { return std::min(in, -12.0f); }), -12.0f,
                  juce::String(juce::CharPointer_UTF8("\xe2\x88\x9e")) + ":1"},
        RatioCase{"ratio 12.4",
                  steps([](float in) { return in <= -24.0f ? in : -24.0f + (in + 24.0f) / 12.4f; }),
                  -24.0f, "12:1"},
        RatioCase{"expander", steps([](float in) { return 2.0f * in; }), std::nullopt, ""}));

TEST(TransferDisplay, QuietTicksAddNoPointAndTheRingKeeps90)
{
    kindstest::Look look;
    TransferDisplay d(look.lookAndFeel);
    // Both levels are at -95 dB: the tick is counted, but it adds no point.
    d.feed(kindstest::framesTick({frame(-95.0f, -95.0f)}).feed());
    EXPECT_EQ(d.feedCount, 1);
    EXPECT_EQ(d.pointCount, 0);
    // 100 points go into 90 places, so the write index wraps to 100 - 90 = 10. The newest point
    // sits just before it at index 9, with an input of -40 + 0.1 * 99 = -30.1 dB.
    for (int i = 0; i < 100; ++i)
        d.feed(
            kindstest::framesTick({frame(-40.0f + 0.1f * static_cast<float>(i), -40.0f)}).feed());
    EXPECT_EQ(d.pointCount, 90);
    EXPECT_EQ(d.writeIndex, 10);
    EXPECT_NEAR(d.points[9].first, -40.0f + 9.9f, 0.01f) << "the newest";
    d.feed(kindstest::framesTick({}).feed());
    // The first quiet tick and the 100 loud ones make 101; the last tick, which has no frames, is
    // not counted.
    EXPECT_EQ(d.feedCount, 101);
}

// The measured compressor curve passes through its mapped points, the live dot sits on the
// newest level pair.
TEST(TransferDisplay, RenderedCurveAndLiveDotWhereTheirNumbersSay)
{
    kindstest::Look look;
    TransferDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 300, 220);
    d.measured = steps(kindstest::ShapePort::compressorOut);
    for (int i = 0; i < 5; ++i) // live levels from -14 to -10 dB
        d.feed(kindstest::framesTick(
                   {frame(-14.0f + static_cast<float>(i),
                          kindstest::ShapePort::compressorOut(-14.0f + static_cast<float>(i)))})
                   .feed());
    const auto image = kindstest::render(d, "transfer");
    const auto sq = TransferDisplay::squareIn(d.glass());
    ASSERT_FALSE(sq.isEmpty());
    const auto trace = look.theme().traceA;
    // -50 lies below the knee, -30 on it and the other two above it, so both parts of the curve
    // are checked.
    for (const float in : {-50.0f, -30.0f, -20.0f, -3.0f})
    {
        const auto pt = TransferDisplay::map(sq, in, kindstest::ShapePort::compressorOut(in));
        const int x = juce::roundToInt(pt.x);
        const int top = kindstest::topmostNear(image, x, juce::roundToInt(sq.getY()),
                                               juce::roundToInt(sq.getBottom()), trace, 40);
        EXPECT_NEAR(static_cast<float>(top), pt.y, 2.5f) << in;
    }
    const auto dot = TransferDisplay::map(sq, -10.0f, kindstest::ShapePort::compressorOut(-10.0f));
    EXPECT_GT(image.getPixelAt(juce::roundToInt(dot.x), juce::roundToInt(dot.y)).getBrightness(),
              0.95f);
}

TEST(TransferDisplay, SmallGlassHasNoSquare)
{
    kindstest::Look look;
    TransferDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 20, 300);
    EXPECT_TRUE(TransferDisplay::squareIn(d.glass()).isEmpty());
    d.measured = steps([](float in) { return in; });
    kindstest::render(d, "transfer-tiny");
}

} // namespace
