// A steady UI tick feeds every meter and lamp of the faceplate: that must not allocate.

#include "tests/alloc/AllocationCounter.h"
#include "tests/support/StandInFaceHost.h"

#include "client/hw/face/HwFaceControl.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using qelmora::hw::ControlSpec;
using qelmora::hw::FaceControl;

// Every meter gets the same modes and geometry, so the meters in the test differ only in their
// source.
ControlSpec meter(const char* source)
{
    ControlSpec s;
    s.kind = ControlSpec::vu;
    s.source = source;
    s.modes = {"in", "out+10"};
    s.w = 200.0f;
    s.h = 120.0f;
    s.pivotX = 100.0f;
    s.pivotY = 110.0f;
    s.needle = 100.0f;
    return s;
}

ControlSpec lamp(const char* source)
{
    ControlSpec s;
    s.kind = ControlSpec::lamp;
    s.source = source;
    s.bounds = {0.0f, 0.0f, 20.0f, 20.0f};
    return s;
}

TEST(FaceControlAlloc, FeedingMetersAndLampsAllocatesNothing)
{
    qelmora::hw::Processor processor(ombrix::makeUnit());
    // Gives the "view:meterMode" meter a property that is set, while "view:absent" names one this
    // test never sets, so both cases are fed.
    processor.setViewProperty("meterMode", 1);
    qmtest::StandInFaceHost host;
    const qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    std::vector<std::unique_ptr<FaceControl>> controls;
    for (const auto& spec :
         {meter("out"), meter("in"), meter("gr"), meter("out+8"), meter("view:meterMode"),
          meter("view:absent"), lamp("in:-6"), lamp("out:-3"), lamp("power")})
        controls.push_back(std::make_unique<FaceControl>(processor, host, look, spec, false,
                                                         FaceControl::ImageLoader()));

    // Eight equal frames per tick. The peak of 0.5 is about -6 dB and the mean square of 0.02
    // about -17 dB (10 * log10(0.02)).
    std::vector<qelmora::hw::MeterFrame> frames(8);
    for (auto& f : frames)
    {
        f.numSamples = 256;
        f.inPeak = f.outPeak = 0.5f;
        f.inMeanSquare = f.outMeanSquare = 0.02f;
        f.gainReductionDb = -3.0f;
    }
    qelmora::hw::UiFeed feed;
    // The feed points into the vector's storage, so frames must not be resized or destroyed while
    // the feed is in use.
    feed.frames = frames.data();
    feed.numFrames = static_cast<int>(frames.size());
    feed.dt = 1.0f / 30.0f;

    for (auto& c : controls)
        c->feed(feed); // the first tick may set things up
    // Read only after the controls are built and fed once, so construction and first-tick work
    // stay out of the count. The loop then makes 30 * 9 = 270 feeds, and a single allocation in
    // one of them fails the test.
    const auto before = qmtest::allocationsOnThisThread();
    for (int tick = 0; tick < 30; ++tick)
        for (auto& c : controls)
            c->feed(feed);
    EXPECT_EQ(qmtest::allocationsOnThisThread() - before, 0);
}

} // namespace
