/*
 * Checks a VU-style needle display from its scale and ballistics to its drawing and its mode
 * chips. Meter frames are fed in ticks, the needle position moves with each feed, and most checks
 * read that position directly; one test renders the display and looks for the needle's colour
 * along its angle, and another clicks the chips in a window. The source name given at construction
 * picks the starting mode, which in turn decides whether the needle follows input, reduction or
 * output.
 */
#include "client/hw/display/HwNeedleDisplay.h"

#include "FaceUiSupport.h"
#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using kindstest::frame;
using qelmora::hw::NeedleDisplay;

// What a display built for a source should start with: its mode (0 input, 1 reduction, 2 output)
// and the needle's position before any feed.
struct SourceCase
{
    const char* source;
    int mode;
    float rest;
};

// gtest uses this to name the case in its messages; without it the struct would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const SourceCase& c)
{
    return os << '"' << c.source << '"';
}

class NeedleSource : public testing::TestWithParam<SourceCase>
{
};

TEST_P(NeedleSource, DefaultModeAndRest)
{
    const auto& c = GetParam();
    kindstest::Look look;
    NeedleDisplay d(look.lookAndFeel, c.source);
    EXPECT_EQ(d.mode(), c.mode);
    EXPECT_NEAR(d.needlePos, c.rest, 1e-6f);
    EXPECT_EQ(d.preferredWidth(), 220.0f);
    EXPECT_TRUE(d.caption().isEmpty());
}

// The input and output modes rest at the low end of the scale. Mode 1 rests on the 0 mark, since
// no reduction reads as 0 VU: 0.9 / 1.3125 = 0.6857143, the same number that the "level" case
// spells out.
INSTANTIATE_TEST_SUITE_P(Sources, NeedleSource,
                         testing::Values(SourceCase{"in", 0, 0.0f}, SourceCase{"out", 2, 0.0f},
                                         SourceCase{"gr", 1, 0.9f / 1.3125f},
                                         SourceCase{"level", 1, 0.6857143f}));

// The marks fit a scale that is linear in amplitude: 10^(VU/20) is 0.1 at -20 and 1 at 0, and (1 -
// 0.1) / 1.3125 = 0.6857143. At +3 the same sum gives about 1.00003, which the wider tolerance
// there allows for.
TEST(NeedleDisplay, ScalePositions)
{
    EXPECT_NEAR(NeedleDisplay::vuPosition(-20.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(NeedleDisplay::vuPosition(0.0f), 0.6857143f, 1e-6f);
    EXPECT_NEAR(NeedleDisplay::vuPosition(3.0f), 1.0f, 1e-3f);
    EXPECT_NEAR(
        juce::degreesToRadians(NeedleDisplay::angleDegrees(NeedleDisplay::vuPosition(0.0f))),
        0.3241325f, 1e-5f);
}

// Runs ticks of one frame (or none) at 30 Hz.
float runTicks(NeedleDisplay& d, int ticks, const std::vector<qelmora::hw::MeterFrame>& frames,
               float* peak = nullptr)
{
    for (int i = 0; i < ticks; ++i)
    {
        // Every tick gets the same frames; an empty list still feeds a tick, just without frames.
        // The temporary tick lives until feed returns.
        d.feed(kindstest::framesTick(frames).feed());
        // The peak is only ever raised, so a caller can carry it over several runs.
        if (peak != nullptr)
            *peak = std::max(*peak, d.needlePos);
    }
    return d.needlePos;
}

// 0 VU is -18 dBFS RMS: a steady tone there settles on the 0 mark within a VU's 300 ms, with a
// small overshoot.
TEST(NeedleDisplay, StepTo0VuSettlesIn300msWithSmallOvershoot)
{
    kindstest::Look look;
    NeedleDisplay d(look.lookAndFeel, "in");
    const float target = NeedleDisplay::vuPosition(0.0f);
    // Shared by both runs because the overshoot may come after the first 300 ms. It has to lie
    // between 0.2 % and 3 % above the target, about 0.687 to 0.706.
    float peak = 0.0f;
    // The output level differs from the input, so a needle that followed the wrong one would
    // settle elsewhere.
    runTicks(d, 9, {frame(-18.0f, -30.0f)}, &peak); // 300 ms
    EXPECT_NEAR(d.needlePos, target, 0.02f * target);
    runTicks(d, 60, {frame(-18.0f, -30.0f)}, &peak);
    EXPECT_NEAR(d.needlePos, target, 1e-3f);
    EXPECT_GT(peak, target * 1.002f);
    EXPECT_LT(peak, target * 1.03f);
    EXPECT_EQ(d.feedCount, 69);
}

struct BallisticsCase
{
    const char* name;
    const char* source;
    std::vector<qelmora::hw::MeterFrame> frames;
    // In needle positions, where 0 to 1 is the printed scale; the stops lie a little outside it.
    float settled;
};

std::ostream& operator<<(std::ostream& os, const BallisticsCase& c)
{
    return os << c.name;
}

class NeedleBallistics : public testing::TestWithParam<BallisticsCase>
{
};

TEST_P(NeedleBallistics, WhereTheNeedleComesToRest)
{
    const auto& c = GetParam();
    kindstest::Look look;
    NeedleDisplay d(look.lookAndFeel, c.source);
    // Starts away from every expected resting place, so the needle has to travel in each case. 120
    // ticks at 30 Hz give it four seconds.
    d.needlePos = 0.5f;
    runTicks(d, 120, c.frames);
    EXPECT_NEAR(d.needlePos, c.settled, 1e-3f);
}

// Silence has no finite level in dB, so the mean squares are set to zero directly on an otherwise
// ordinary frame.
qelmora::hw::MeterFrame silent()
{
    auto f = frame(-20.0f, -20.0f);
    f.inMeanSquare = f.outMeanSquare = 0.0f;
    return f;
}

// Output levels are read 18 dB up: -24 dBFS is -6 VU, and 0 dBFS is +18 VU, far past the high stop
// at 1.08. A tick without frames and a silent frame differ: the first lets the needle fall to 0,
// the second pushes it on to the stop at -0.03.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedleBallistics,
    testing::Values(BallisticsCase{"no frames: towards -20", "out", {}, 0.0f},
                    BallisticsCase{"silence: -102 VU, on the low stop", "out", {silent()}, -0.03f},
                    BallisticsCase{"hot: the high stop", "out", {frame(0.0f, 0.0f)}, 1.08f},
                    BallisticsCase{"output -24 dBFS",
                                   "out",
                                   {frame(-60.0f, -24.0f)},
                                   NeedleDisplay::vuPosition(-6.0f)},
                    BallisticsCase{"no reduction rests at 0",
                                   "gr",
                                   {frame(-10.0f, -10.0f)},
                                   NeedleDisplay::vuPosition(0.0f)},
                    BallisticsCase{"reduction of 6 dB",
                                   "gr",
                                   {frame(-10.0f, -10.0f, -6.0f)},
                                   NeedleDisplay::vuPosition(-6.0f)},
                    BallisticsCase{"bypassed reduction counts none",
                                   "gr",
                                   {frame(-10.0f, -10.0f, -6.0f, true)},
                                   NeedleDisplay::vuPosition(0.0f)}));

// Ticks of 0.4 s and 0.25 s must give identical position and velocity, so time beyond a quarter
// second is not integrated. The 0.2 s tick lies below that limit and has to differ, which shows
// that the length counts at all.
TEST(NeedleDisplay, LongTickIntegratesAQuarterSecond)
{
    kindstest::Look look;
    NeedleDisplay a(look.lookAndFeel, "in"), b(look.lookAndFeel, "in"), c(look.lookAndFeel, "in");
    const auto f = frame(-18.0f, -18.0f);
    a.feed(kindstest::framesTick({f}, 0.4f).feed());
    b.feed(kindstest::framesTick({f}, 0.25f).feed());
    c.feed(kindstest::framesTick({f}, 0.2f).feed());
    EXPECT_EQ(a.needlePos, b.needlePos);
    EXPECT_EQ(a.needleVel, b.needleVel);
    EXPECT_NE(a.needlePos, c.needlePos);
}

// The needle drawn at its angle: along the line from the pivot at the needle's angle the trace
// colour shows, and a few degrees off it does not.
TEST(NeedleDisplay, RenderedNeedleAtItsAngleAndTheChipOfTheMode)
{
    kindstest::Look look;
    NeedleDisplay d(look.lookAndFeel, "out");
    kindstest::Views views;
    views.bind(d);
    d.setBounds(0, 0, 220, 196);
    runTicks(d, 60, {frame(-60.0f, -24.0f)}); // -6 VU
    const auto image = kindstest::render(d, "needle");
    const auto g = d.glass();
    // Rebuilds the needle's geometry from the glass area: the pivot lies below the dial by 12 % of
    // its height. These factors have to agree with the drawing code, or the samples miss the line.
    const float hs = g.getHeight() - 22.0f;
    const juce::Point<float> pivot{g.getX() + 0.5f * g.getWidth(), g.getY() + hs + 0.12f * hs};
    const float r = std::min(0.62f * g.getWidth(), 0.98f * hs);
    const auto& t = look.theme();
    // Counts the samples along a ray from the pivot that have the trace colour within a 3 x 3
    // pixel square. Zero degrees points up, hence the minus before the cosine, as y grows
    // downwards. There are nominally nine samples; float steps may lose the last, so eight are
    // enough below.
    auto hits = [&](float degrees)
    {
        const float a = juce::degreesToRadians(degrees);
        int n = 0;
        for (float k = 0.5f; k <= 0.9f; k += 0.05f)
        {
            const auto pt = pivot + juce::Point<float>(std::sin(a), -std::cos(a)) * (k * r);
            if (kindstest::countNear(image,
                                     {juce::roundToInt(pt.x) - 1, juce::roundToInt(pt.y) - 1, 3, 3},
                                     t.traceA, 60) > 0)
                ++n;
        }
        return n;
    };
    const float angle = NeedleDisplay::angleDegrees(d.needlePos);
    EXPECT_GE(hits(angle), 8);
    EXPECT_EQ(hits(angle + 8.0f), 0);
    EXPECT_EQ(hits(angle - 8.0f), 0);
    // The OUT chip is filled with the trace colour, the others are not.
    EXPECT_GT(kindstest::countNear(image, d.chipArea(2).reduced(3.0f).toNearestInt(), t.traceA, 30),
              30);
    EXPECT_EQ(kindstest::countNear(image, d.chipArea(0).reduced(3.0f).toNearestInt(), t.traceA, 30),
              0);
}

// Clicks through a real window: on a chip, within 3 px beside one, and without a setter.
TEST(NeedleDisplay, ChipsSwitchTheModeThroughTheViewProperty)
{
    kindstest::Look look;
    NeedleDisplay d(look.lookAndFeel, "gr");
    kindstest::Views views;
    views.bind(d);
    qmtest::DesktopWindow window(d, 220, 196);
    window.click(d.chipArea(0).getCentre());
    EXPECT_EQ(d.mode(), 0);
    // 2.5 px left of the chip still counts as a hit on it, whereas the click 10 px above a chip
    // further down changes nothing.
    window.click({d.chipArea(2).getX() - 2.5f, d.chipArea(2).getCentreY()});
    EXPECT_EQ(d.mode(), 2) << "3 px around a chip still hit it";
    EXPECT_EQ(static_cast<int>(views.values["paneMeter"]), 2);
    window.click({d.chipArea(1).getCentreX(), d.chipArea(1).getY() - 10.0f});
    EXPECT_EQ(d.mode(), 2) << "above the chips";

    // Comes last because it cuts the display off from the view property. The mode is changed
    // through that setter alone, so the click on chip 1 must leave it at 2.
    d.setView = nullptr;
    window.click(d.chipArea(1).getCentre());
    EXPECT_EQ(d.mode(), 2) << "no setter, no change";
}

} // namespace
