// A steady UI tick feeds the display unit without allocating: the snapshot key is compared as
// numbers in sized buffers, and both spectra are analysed in place.

#include "tests/alloc/AllocationCounter.h"

#include "unit/DisplayFixture.h"

#include <gtest/gtest.h>

TEST(DisplayFeedAlloc, SteadyTicksAllocateNothing)
{
    displaytest::Rig rig;
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 1200, 306);
    ASSERT_TRUE(u.waitForCurve(20000));

    const auto a = displaytest::sineSamples(1000.0, 0.5f, 44100.0);
    const auto b = displaytest::sineSamples(3000.0, 0.25f, 44100.0);
    qelmora::hw::UiFeed feed;
    feed.sampleRate = 44100.0;
    feed.dt = 1.0f / 30.0f;
    feed.historySize = 8192;
    feed.numFresh = 1470;
    auto tick = [&](int i)
    {
        const auto& h = i % 2 == 0 ? a : b;
        feed.inMid = h.data();
        feed.outMid = h.data();
        feed.outSide = h.data();
        u.feed(feed);
    };
    tick(0); // the first tick at this rate; the curve is already current

    const auto before = qmtest::allocationsOnThisThread();
    for (int i = 0; i < 60; ++i)
        tick(i);
    EXPECT_EQ(qmtest::allocationsOnThisThread(), before);
    EXPECT_EQ(u.getEqCurve()->feedCount, 61);
    EXPECT_EQ(u.curveRequests(), 1);
}
