// Steady ticks feed every display kind without allocating: rings, buffers and transforms are
// sized at construction, and the display unit sends nothing to its probes while the parameters
// stand still.

#include "tests/alloc/AllocationCounter.h"

#include "client/hw/display/HwDisplay.h"
#include "client/hw/display/HwKindProbes.h"
#include "unit/DisplayFixture.h"
#include "unit/KindsFixture.h"
#include "unit/KindsTestPorts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using qelmora::hw::DisplayKind;

// Two ticks with different levels and frequencies. Feeding them in turn keeps the input changing,
// so a display cannot pass merely because it sees the same data again.
struct TwoTicks
{
    kindstest::Tick a, b;
    TwoTicks()
    {
        for (auto* t : {&a, &b})
        {
            const bool first = t == &a;
            // The fourth argument is true only in the second frame of b, so that flag changes
            // between the ticks as well.
            t->frames = {kindstest::frame(first ? -20.0f : -30.0f, -24.0f, first ? -3.0f : -8.0f,
                                          false, -30.0f),
                         kindstest::frame(-25.0f, -26.0f, -1.0f, !first)};
            t->outMid = displaytest::sineSamples(first ? 1000.0 : 440.0, 0.4f, 44100.0);
            t->outSide = displaytest::sineSamples(first ? 300.0 : 700.0, 0.1f, 44100.0);
            t->inMid = t->outMid;
        }
    }
};

// The parameter is the numeric value of a DisplayKind, cast back in the test body.
class KindsFeedAlloc : public testing::TestWithParam<int>
{
};

TEST_P(KindsFeedAlloc, SteadyTicksAllocateNothing)
{
    const auto kind = static_cast<DisplayKind>(GetParam());
    kindstest::Look look;
    qelmora::hw::FaceSpec face;
    face.responseParts = {{"part", {"p0"}, {{"TAG", 100.0f, 1000.0f, false}}}};
    face.readoutParams = {"p0"};
    auto d = qelmora::hw::makeDisplay(kind, look.lookAndFeel, face);
    ASSERT_NE(d, nullptr);
    kindstest::Views views;
    views.bind(*d);
    d->setBounds(0, 0, 300, 196);
    const TwoTicks ticks;
    // Both feeds are made once, ahead of the count, so the loop measures only the display's own
    // feed.
    const auto fa = ticks.a.feed(), fb = ticks.b.feed();
    // Each tick is fed once before counting, so set-up triggered by either one is already done.
    d->feed(fa);
    d->feed(fb);

    const auto before = qmtest::allocationsOnThisThread();
    // The last warm-up feed was fb and the loop starts with fa, so each counted feed differs from
    // the one before it.
    for (int i = 0; i < 60; ++i)
        d->feed(i % 2 == 0 ? fa : fb);
    EXPECT_EQ(qmtest::allocationsOnThisThread(), before) << d->title;
}

// The list is written out by hand and skips 3, so a new kind is tested only once its number is
// added here.
INSTANTIATE_TEST_SUITE_P(Kinds, KindsFeedAlloc,
                         testing::Values(0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12));

TEST(KindsFeedAlloc, DisplayUnitWithProbesAllocatesNothingOnSteadyTicks)
{
    auto log = std::make_shared<kindstest::PortLog>();
    auto unit =
        kindstest::shapeUnit(kindstest::Shape::clipper, log,
                             {DisplayKind::readouts, DisplayKind::grHistory, DisplayKind::transfer,
                              DisplayKind::processCurve, DisplayKind::waveform, DisplayKind::needle,
                              DisplayKind::stereoScope});
    unit.face.settleSeconds = 0.01f;
    unit.face.responseParts = {{"part", {"p1"}, {}}};
    unit.face.readoutLines = {{"thd", "{@thd}"}};
    displaytest::Rig rig(std::move(unit));
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 1400, 306);
    // The curve must be ready before the count starts; a timeout ends the test here, as the
    // figures below would mean nothing.
    ASSERT_TRUE(u.waitForCurve(60000));

    const TwoTicks ticks;
    auto fa = ticks.a.feed(), fb = ticks.b.feed();
    // Both feeds get the same rate, the one their sine samples were made for, so switching between
    // them is not a change of rate.
    fa.sampleRate = fb.sampleRate = 44100.0;
    u.feed(fa);
    const auto before = qmtest::allocationsOnThisThread();
    // Starts with fb because fa was the warm-up, so the data changes on every tick.
    for (int i = 0; i < 60; ++i)
        u.feed(i % 2 == 0 ? fb : fa);
    EXPECT_EQ(qmtest::allocationsOnThisThread(), before);
    // One request each after 61 feeds shows that the steady ticks asked for no new probe run or
    // curve, which the allocation count alone would not tell.
    EXPECT_EQ(u.getKindProbes()->sineRequests(), 1);
    EXPECT_EQ(u.getKindProbes()->processRequests(), 1);
    EXPECT_EQ(u.curveRequests(), 1);
}

} // namespace
