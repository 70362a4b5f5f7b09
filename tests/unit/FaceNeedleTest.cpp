/*
 * Checks the needle's motion and its scales as plain functions, with no control or window. The
 * caller owns position and velocity and passes both to each advance, which splits the tick into
 * short steps, so the tests can start a needle anywhere and read it after any tick. The scale
 * tests turn decibels into a position, where 0 and 1 are the ends of the angle range and the
 * motion's stops lie slightly outside them.
 */
#include <gtest/gtest.h>

#include "client/hw/face/HwNeedle.h"

#include <cmath>

namespace
{
namespace needle = qelmora::hw::needle;

constexpr float tick = 1.0f / 30.0f;

// The needle after a step from rest at 0 to a target of 1, read after each of the first ticks.
struct StepCase
{
    int ticks;
    float expected;
};

class NeedleStepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(NeedleStepTest, FollowsTheStepResponse)
{
    float pos = 0.0f, vel = 0.0f;
    for (int i = 0; i < GetParam().ticks; ++i)
        needle::advance(pos, vel, 1.0f, tick);
    // The tolerance is half a unit in the fourth decimal, the precision to which the expected
    // values are written.
    EXPECT_NEAR(pos, GetParam().expected, 5e-5f);
}

INSTANTIATE_TEST_SUITE_P(Ticks, NeedleStepTest,
                         testing::Values(StepCase{1, 0.0814f}, StepCase{3, 0.4317f},
                                         StepCase{12, 1.0113f}));

TEST(Needle, OvershootsByAboutOnePointOneThreePercentAtTheTwelfthTickThenSettles)
{
    float pos = 0.0f, vel = 0.0f, peak = 0.0f;
    int peakTick = 0;
    for (int i = 1; i <= 120; ++i)
    {
        needle::advance(pos, vel, 1.0f, tick);
        // A strict comparison keeps the first tick that reaches the maximum, so an equal later
        // value cannot move peakTick.
        if (pos > peak)
        {
            peak = pos;
            peakTick = i;
        }
    }
    EXPECT_EQ(peakTick, 12);
    EXPECT_NEAR(peak - 1.0f, 0.0113f, 5e-5f);
    EXPECT_NEAR(pos, 1.0f, 1e-4f);
}

struct TickCase
{
    float dt;
    int steps;
};

class NeedleTickTest : public testing::TestWithParam<TickCase>
{
};

TEST_P(NeedleTickTest, IntegratesInStepsOfAtMostTwoMilliseconds)
{
    EXPECT_EQ(needle::stepsFor(GetParam().dt), GetParam().steps);
}

// Ticks are capped at 0.25 s, which makes 125 steps of 2 ms. A thirtieth of a second is 33.3 ms
// and rounds up to 17 steps, as 16 would each exceed 2 ms. Zero, negative and NaN ticks still give
// one step, so the count can be divided by.
INSTANTIATE_TEST_SUITE_P(Ticks, NeedleTickTest,
                         testing::Values(TickCase{0.3f, 125}, TickCase{0.25f, 125},
                                         TickCase{1.0f / 30.0f, 17}, TickCase{0.001f, 1},
                                         TickCase{0.0f, 1}, TickCase{-1.0f, 1}, TickCase{NAN, 1}));

TEST(Needle, ALongTickMovesTheNeedleAsAQuarterSecond)
{
    float a = 0.0f, va = 0.0f, b = 0.0f, vb = 0.0f;
    needle::advance(a, va, 1.0f, 0.3f);
    needle::advance(b, vb, 1.0f, 0.25f);
    // Exact equality holds because both ticks are cut to the same length and run the same steps.
    EXPECT_EQ(a, b);
    EXPECT_EQ(va, vb);
}

struct StopCase
{
    float target;
    float rest;
};

class NeedleStopTest : public testing::TestWithParam<StopCase>
{
};

TEST_P(NeedleStopTest, RestsOnTheStop)
{
    float pos = 0.5f, vel = 0.0f;
    for (int i = 0; i < 200; ++i)
        needle::advance(pos, vel, GetParam().target, tick);
    EXPECT_EQ(pos, GetParam().rest);
    EXPECT_EQ(vel, 0.0f);
}

// Targets slightly and far below the low stop rest at the same place, so the distance beyond a
// stop does not matter.
INSTANTIATE_TEST_SUITE_P(Targets, NeedleStopTest,
                         testing::Values(StopCase{needle::vuLawPosition(-102.0f), -0.03f},
                                         StopCase{-5.0f, -0.03f}, StopCase{1.5f, 1.08f}));

TEST(Needle, ADamagedTargetLeavesTheNeedleWhereItIs)
{
    float pos = 0.4f, vel = 0.0f;
    needle::advance(pos, vel, NAN, tick);
    // Were NaN integrated, it would enter position and velocity and stay there on every later
    // tick.
    EXPECT_EQ(pos, 0.4f);
}

struct DbCase
{
    // Pairs of scale value and needle angle, in ascending order of value in these cases.
    std::vector<std::pair<float, float>> marks;
    float minAngle, maxAngle;
    float db;
    float expected;
};

class NeedlePositionTest : public testing::TestWithParam<DbCase>
{
};

TEST_P(NeedlePositionTest, PlacesTheLevel)
{
    const auto& c = GetParam();
    EXPECT_NEAR(needle::positionForDb(c.marks, c.minAngle, c.maxAngle, c.db), c.expected, 1e-6f);
}

const std::vector<std::pair<float, float>> positiveGr{{0, 40}, {5, 20}, {10, 0}, {20, -40}};
const std::vector<std::pair<float, float>> negativeGr{{-20, -40}, {-10, 0}, {0, 40}};

// A range of 10 to 10 has no width to divide by, so the law is used although marks exist. The end
// segments of negativeGr rise 4 degrees per dB: -30 lands at -80 degrees, position -0.5, and 5 at
// 60 degrees, position 1.25. Stops are not applied here. Two marks at one value would also divide
// by zero, and the lower one's -40 degrees gives 0.
INSTANTIATE_TEST_SUITE_P(Scales, NeedlePositionTest,
                         testing::Values(
                             // The VU law: no marks, or marks without an angle range.
                             DbCase{{}, -42, 42, -20.0f, 0.0f},
                             DbCase{{}, -42, 42, 0.0f, 0.6857142f},
                             DbCase{{}, -42, 42, 3.0f, 1.0000286f},
                             DbCase{negativeGr, 10, 10, 0.0f, 0.6857142f},
                             // On marks: 6 lies between the 5 and 10 marks, at 16 degrees.
                             DbCase{positiveGr, -40, 40, 6.0f, (16.0f + 40.0f) / 80.0f},
                             DbCase{negativeGr, -40, 40, -6.0f, (16.0f + 40.0f) / 80.0f},
                             // Beyond the ends the end segments extend.
                             DbCase{negativeGr, -40, 40, -30.0f, (-80.0f + 40.0f) / 80.0f},
                             DbCase{negativeGr, -40, 40, 5.0f, (60.0f + 40.0f) / 80.0f},
                             // Equal values give the lower mark's angle.
                             DbCase{{{0, -40}, {0, 40}}, -40, 40, 0.0f, 0.0f}));

} // namespace
