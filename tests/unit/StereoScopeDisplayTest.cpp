/*
 * Synthetic left and right signals are turned into the mid and side histories that the stereo
 * scope reads, and the display's answer is checked as numbers, as caption text and as rendered
 * pixels. stereoTick builds a tick from two functions of the sample index, and its feed() goes to
 * StereoScopeDisplay::feed. Balance and scale depend on earlier ticks and on dt, so each test
 * makes its own display and the number of feeds matters. The last test takes its geometry from
 * scopeIn, so its checks follow the layout.
 */
#include "client/hw/display/HwStereoScopeDisplay.h"

#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using qelmora::hw::StereoScopeDisplay;

// A tick of output histories from a left and a right signal (mid = (l + r) / 2, side = (l - r)
// / 2, as the taps write them).
kindstest::Tick stereoTick(const std::function<float(int)>& left,
                           const std::function<float(int)>& right, int size = 8192,
                           float dt = 1.0f / 30.0f)
{
    kindstest::Tick t;
    t.dt = dt;
    for (int i = 0; i < size; ++i)
    {
        const float l = left(i), r = right(i);
        t.outMid.push_back(0.5f * (l + r));
        t.outSide.push_back(0.5f * (l - r));
    }
    t.inMid = t.outMid;
    return t;
}

float sine(int i, double hz = 440.0)
{
    // Peak 0.5 at 44.1 kHz. The phase is worked out in double, and only the result is narrowed to
    // float.
    return 0.5f *
           static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / 44100.0));
}

struct BalanceCase
{
    const char* name;
    std::function<float(int)> left, right;
    float target;
    // UTF-8 text, since the minus sign of a negative balance is not ASCII.
    const char* caption; // once settled
};

// Lets a failure name the case, as the std::function members have no readable form.
std::ostream& operator<<(std::ostream& os, const BalanceCase& c)
{
    return os << c.name;
}

class StereoBalance : public testing::TestWithParam<BalanceCase>
{
};

TEST_P(StereoBalance, SettlesOnTheMidSideEnergyBalance)
{
    const auto& c = GetParam();
    kindstest::Look look;
    StereoScopeDisplay d(look.lookAndFeel);
    const auto tick = stereoTick(c.left, c.right);
    d.feed(tick.feed());
    // One step of the smoothing for dt = 1/30 s: 1 - exp(-(1/30) / 0.25) is about 0.125. The
    // balance starts at 0, so a mono signal shows about 0.125 after the first tick.
    const float a = 1.0f - std::exp(-4.0f / 30.0f);
    EXPECT_NEAR(d.msBalance, a * c.target, 1e-4f) << "a 0.25 s time constant";
    // 90 more ticks are 3 s, or 12 time constants. What is left of the way to the target is about
    // e^-12, far below the 1e-3 allowed.
    for (int i = 0; i < 90; ++i)
        d.feed(tick.feed());
    // mid² - side² is l * r and mid² + side² is (l² + r²) / 2, so the target measures how alike
    // the channels are. Two sines of different frequency have products that average out to about
    // 0.
    EXPECT_NEAR(d.msBalance, c.target, 1e-3f);
    EXPECT_EQ(d.caption(), juce::String(juce::CharPointer_UTF8(c.caption)));
}

// Left a sine, right the same at half level: mid 0.75 s, side 0.25 s, so (0.5625 - 0.0625) /
// 0.625 = 0.8.
INSTANTIATE_TEST_SUITE_P(
    Pairs, StereoBalance,
    testing::Values(BalanceCase{"mono", [](int i) { return sine(i); },
                                [](int i) { return sine(i); }, 1.0f, "+1.00"},
                    BalanceCase{"side only", [](int i) { return sine(i); },
                                [](int i) { return -sine(i); }, -1.0f,
                                "\xe2\x88\x92"
                                "1.00"},
                    BalanceCase{"half right", [](int i) { return sine(i); },
                                [](int i) { return 0.5f * sine(i); }, 0.8f, "+0.80"},
                    BalanceCase{"unrelated", [](int i) { return sine(i, 440.0); },
                                [](int i) { return sine(i, 1000.0); }, 0.0f, "0.00"},
                    BalanceCase{"silence", [](int) { return 0.0f; }, [](int) { return 0.0f; }, 0.0f,
                                "0.00"}));

TEST(StereoScopeDisplay, NothingWithoutEnoughFreshSamples)
{
    kindstest::Look look;
    StereoScopeDisplay d(look.lookAndFeel);
    // 1000 samples are too short a history for the scope, even though they count as new.
    auto shortTick = stereoTick([](int i) { return sine(i); }, [](int i) { return sine(i); }, 1000);
    d.feed(shortTick.feed());
    auto stale = stereoTick([](int i) { return sine(i); }, [](int i) { return sine(i); });
    // Here the history is long enough, but no sample in it is new since the last tick.
    stale.fresh = 0;
    d.feed(stale.feed());
    // Neither tick may count as a feed, so the display stays without data and without a caption.
    // The trace keys do not depend on data and are there already.
    EXPECT_EQ(d.feedCount, 0);
    EXPECT_FALSE(d.hasData);
    EXPECT_TRUE(d.caption().isEmpty());
    EXPECT_EQ(d.traceKeys(), (qelmora::hw::Display::TraceKeys{{"STEREO", "traceStereo"}}));
}

TEST(StereoScopeDisplay, ScaleWidensAtOnceAndShrinksWith1500ms)
{
    kindstest::Look look;
    StereoScopeDisplay d(look.lookAndFeel);
    // A left-only signal has mid and side of 0.8 each at its peak. The scale reaches their sum
    // within a single tick of 1/30 s, with no smoothing on the way up.
    d.feed(stereoTick([](int i) { return 3.2f * sine(i); }, [](int) { return 0.0f; }).feed());
    EXPECT_NEAR(d.scopeScale, 1.6f, 2e-3f) << "|mid| + |side| of a left-only peak of 1.6";
    // The peak is now 0.1, and the tick lasts 1.5 s, exactly one time constant. The scale covers 1
    // - 1/e, about 63 %, of the way down: 1.6 - 0.632 * 1.5 is about 0.65.
    d.feed(stereoTick([](int i) { return 0.2f * sine(i); }, [](int) { return 0.0f; }, 8192, 1.5f)
               .feed());
    EXPECT_NEAR(d.scopeScale, 1.6f + (1.0f - std::exp(-1.0f)) * (0.1f - 1.6f), 2e-3f);
}

// A mono signal draws its dots on the vertical through the centre; left-only material lies on
// the diagonal under the "L" label (upper left), right-only material under "R".
TEST(StereoScopeDisplay, RenderedMonoIsAVerticalLine)
{
    kindstest::Look look;
    StereoScopeDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 210, 196);
    // 30 ticks are 1 s, or four time constants, which brings the balance to about 0.98 before the
    // bar is looked at.
    for (int i = 0; i < 30; ++i)
        d.feed(stereoTick([](int k) { return sine(k); }, [](int k) { return sine(k); }).feed());
    const auto image = kindstest::render(d, "stereo-mono");
    const auto s = StereoScopeDisplay::scopeIn(d.glass());
    const auto dots = look.theme().traceB.brighter(0.3f);
    const int cx = juce::roundToInt(s.cx);
    const int span = juce::roundToInt(0.8f * s.radius);
    // A strip 4 pixels wide around the centre line, reaching 80 % of the radius up and down.
    const int onLine =
        kindstest::countNear(image, {cx - 2, juce::roundToInt(s.cy) - span, 4, 2 * span}, dots, 90);
    EXPECT_GT(onLine, span);
    // The left half of the scope, ending 4 pixels short of the centre so that the width of the
    // dots on the line does not count.
    const int beside =
        kindstest::countNear(image,
                             {cx - juce::roundToInt(s.radius), juce::roundToInt(s.cy - s.radius),
                              juce::roundToInt(s.radius) - 4, juce::roundToInt(2 * s.radius)},
                             dots, 90);
    EXPECT_EQ(beside, 0) << "nothing off the vertical";
    // The balance bar runs from the centre to the right end.
    const int barY = juce::roundToInt(s.barTop + 8.0f);
    EXPECT_LT(
        kindstest::colourDistance(
            image.getPixelAt(juce::roundToInt(s.cx + 0.4f * (d.glass().getWidth() - 12.0f)), barY),
            look.theme().traceA),
        40);
    // The other side of the centre must stay free of the bar's colour, as the balance is positive.
    EXPECT_GT(kindstest::colourDistance(image.getPixelAt(juce::roundToInt(s.cx - 20.0f), barY),
                                        look.theme().traceA),
              100);

    StereoScopeDisplay left(look.lookAndFeel);
    left.setBounds(0, 0, 210, 196);
    left.feed(stereoTick([](int k) { return sine(k); }, [](int) { return 0.0f; }).feed());
    const auto leftImage = kindstest::render(left, "stereo-left");
    int found = 0;
    for (int i = 0; i < StereoScopeDisplay::numSamples; i += 2)
    {
        // s was taken from the first display. It fits here because both have the same bounds, and
        // must be taken anew if those ever differ.
        const auto q = left.dotFor(s, i);
        EXPECT_NEAR(q.x - s.cx, q.y - s.cy, 0.01f) << "on the diagonal through L";
        if (kindstest::colourDistance(
                leftImage.getPixelAt(juce::roundToInt(q.x), juce::roundToInt(q.y)), dots) < 90)
            ++found;
    }
    EXPECT_GT(found, 400);
    // The upper left quarter, kept 3 pixels clear of both centre lines so that dots near the
    // middle, which any signal has, are not counted.
    const auto upperLeft =
        juce::Rectangle<float>(s.cx - s.radius, s.cy - s.radius, s.radius - 3.0f, s.radius - 3.0f)
            .toNearestInt();
    EXPECT_GT(kindstest::countNear(leftImage, upperLeft, dots, 90), 20) << "towards L";

    StereoScopeDisplay right(look.lookAndFeel);
    right.setBounds(0, 0, 210, 196);
    right.feed(stereoTick([](int) { return 0.0f; }, [](int k) { return sine(k); }).feed());
    const auto rightImage = kindstest::render(right, "stereo-right");
    EXPECT_EQ(kindstest::countNear(rightImage, upperLeft, dots, 90), 0);
    // Moving the quarter by the radius plus 3 starts it 3 pixels right of the centre, so it
    // mirrors the one above.
    EXPECT_GT(kindstest::countNear(
                  rightImage, upperLeft.translated(juce::roundToInt(s.radius) + 3, 0), dots, 90),
              20)
        << "towards R";
}

} // namespace
