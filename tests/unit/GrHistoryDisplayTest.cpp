/*
 * Feeds a GrHistoryDisplay hand-made ticks and checks what it stores, the dB range it picks and
 * the pixels it draws. Each tick with frames adds an entry to rings of 180 slots, and the range is
 * then read back from the display. The drawing tests set bounds before rendering, because the plot
 * rectangle and the expected line heights derive from them.
 */
#include "client/hw/display/HwGrHistoryDisplay.h"

#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using kindstest::frame;
using qelmora::hw::GrHistoryDisplay;

TEST(GrHistoryDisplay, StartsEmptyOnA20dBRange)
{
    // Declared before the display, so it is destroyed after it.
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    EXPECT_EQ(d.grRing.size(), 180u);
    EXPECT_EQ(d.inRing[0], -120.0f);
    EXPECT_EQ(d.rangeDb, 20.0f);
    EXPECT_EQ(d.caption(), "6 S");
    EXPECT_TRUE(d.showTitle);
}

// One reduction of -25 dB, then ticks of none: the range stays 40 dB while that tick is among
// the last 180.
struct RangeCase
{
    int ticksAfter;
    // Zero lets the range follow the reductions; another value is the range itself.
    float fixed;
    float range;
};

// googletest finds this by argument-dependent lookup and uses it to print the case when a test
// fails.
std::ostream& operator<<(std::ostream& os, const RangeCase& c)
{
    return os << c.ticksAfter << " ticks after, fixed " << c.fixed;
}

class GrHistoryRange : public testing::TestWithParam<RangeCase>
{
};

TEST_P(GrHistoryRange, FollowsTheDeepestReductionInView)
{
    const auto& c = GetParam();
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    d.fixedRangeDb = c.fixed;
    d.feed(kindstest::framesTick({frame(-10.0f, -20.0f, -25.0f)}).feed());
    for (int i = 0; i < c.ticksAfter; ++i)
        d.feed(kindstest::framesTick({frame(-10.0f, -10.0f, 0.0f)}).feed());
    EXPECT_EQ(d.rangeDb, c.range);
    // The count runs on past the ring's size: 180 ticks after the first give 181.
    EXPECT_EQ(d.feedCount, 1 + c.ticksAfter);
}

// With 179 ticks after it, the -25 dB entry is the oldest of 180 and still holds 40 dB; one more
// tick overwrites it and the range drops to 20. The fixed 12 stays 12 although -25 dB lies beyond
// it.
INSTANTIATE_TEST_SUITE_P(Ticks, GrHistoryRange,
                         testing::Values(RangeCase{0, 0.0f, 40.0f}, RangeCase{179, 0.0f, 40.0f},
                                         RangeCase{180, 0.0f, 20.0f}, RangeCase{0, 12.0f, 12.0f},
                                         RangeCase{180, 30.0f, 30.0f}));

TEST(GrHistoryDisplay, BypassedTickRecordsNoReductionButItsPeaks)
{
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    d.feed(kindstest::framesTick({frame(-6.0f, -12.0f, -9.0f, true)}).feed());
    // writeIndex is the next slot to fill, so the newest is one behind it; adding 179 rather than
    // subtracting 1 keeps the index from going negative, as 0 gives 179.
    const int newest = (d.writeIndex + 179) % 180;
    EXPECT_EQ(d.grRing[static_cast<size_t>(newest)], 0.0f);
    // Stored peaks lie 3.0103 dB, a factor of √2, above the level passed to frame(): -6 becomes
    // about -2.99.
    EXPECT_NEAR(d.inRing[static_cast<size_t>(newest)], -6.0f + 3.0103f, 0.01f) << "the peak";
    EXPECT_NEAR(d.outRing[static_cast<size_t>(newest)], -12.0f + 3.0103f, 0.01f);

    d.feed(kindstest::framesTick({}).feed());
    EXPECT_EQ(d.feedCount, 1) << "a tick without frames is no entry";
}

// A ramp of reduction from 0 to -10 dB over the six seconds: the line's newest end lies halfway
// down a 20 dB plot, its oldest on the top edge.
TEST(GrHistoryDisplay, RenderedRampWhereItsNumbersSay)
{
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 500, 196);
    for (int i = 0; i < 180; ++i)
        d.feed(
            kindstest::framesTick({frame(-12.0f, -18.0f, -10.0f * static_cast<float>(i) / 179.0f)})
                .feed());
    ASSERT_EQ(d.rangeDb, 20.0f);
    const auto image = kindstest::render(d, "gr-history");

    const auto p = GrHistoryDisplay::plotIn(d.glass());
    const auto trace = look.theme().traceA;
    // Scans down one pixel column and returns the lowest row near the trace colour, or -1 if there
    // is none.
    auto lineBottom = [&](float x)
    {
        int last = -1;
        for (int y = juce::roundToInt(p.getY()); y < juce::roundToInt(p.getBottom()); ++y)
            if (kindstest::colourDistance(image.getPixelAt(juce::roundToInt(x), y), trace) < 40)
                last = y;
        return last;
    };
    // t is both the share of the width and of the ramp: 0.5 expects -5 dB, a quarter of the way
    // down.
    for (const float t : {0.25f, 0.5f, 0.75f, 0.97f})
    {
        const float expected = d.yFor(-10.0f * t, p);
        EXPECT_NEAR(static_cast<float>(lineBottom(p.getX() + t * p.getWidth())), expected, 2.5f)
            << t;
    }
    // The newest value is written in the bottom right of the plot.
    EXPECT_GT(kindstest::countNear(
                  image,
                  juce::Rectangle<float>(p.getRight() - 80.0f, p.getBottom() - 22.0f, 74.0f, 20.0f)
                      .toNearestInt(),
                  trace, 40),
              20);
}

TEST(GrHistoryDisplay, FreshDisplayHasItsLineOnTheTopEdge)
{
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 400, 196);
    const auto image = kindstest::render(d, "gr-history-empty");
    const auto p = GrHistoryDisplay::plotIn(d.glass());
    const int x = juce::roundToInt(p.getCentreX());
    const int top = kindstest::topmostNear(image, x, 0, 196, look.theme().traceA, 40);
    EXPECT_NEAR(top, p.getY(), 1.5f);
    // Leaves out the line itself at the top and the strip at the bottom where the newest value is
    // written in the same colour.
    EXPECT_EQ(kindstest::countNear(image,
                                   p.withTrimmedTop(4.0f).withTrimmedBottom(30.0f).toNearestInt(),
                                   look.theme().traceA, 40),
              0)
        << "nothing below it";
}

TEST(GrHistoryDisplay, TinyGlassDrawsNothing)
{
    kindstest::Look look;
    GrHistoryDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 20, 30);
    EXPECT_TRUE(GrHistoryDisplay::plotIn(d.glass()).isEmpty());
    kindstest::render(d, "gr-history-tiny");
}

} // namespace
