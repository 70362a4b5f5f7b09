/*
 * Feeds hand-built level frames to meter and lamp controls and checks where the needle points and
 * whether the lamp is lit. Small builders make the frames, the feed and the control spec, and the
 * fixture puts the control in a window beside a real processor. Settling tests push many ticks
 * through the control, since its needle moves with inertia, while the target tests ask for the
 * deflection directly and so need no time to pass. Lamp tests also change processor parameters,
 * because bypass can put a lamp out.
 */
#include "tests/unit/FaceControlFixture.h"

#include "client/hw/face/HwNeedle.h"

#include <cmath>

// Needle meters and lamps fed as the editor's tick feeds them.
namespace
{
using namespace facetest;
using qelmora::hw::MeterFrame;
using qelmora::hw::UiFeed;

constexpr float tick = 1.0f / 30.0f;

MeterFrame frameAt(float rmsDb, int samples = 512)
{
    MeterFrame f;
    f.numSamples = samples;
    // A mean square is a power, hence the division by 10: -18 dB gives about 0.0158. Input and
    // output get the same level, so a test that must tell them apart has to change one of them.
    f.inMeanSquare = f.outMeanSquare = std::pow(10.0f, rmsDb / 10.0f);
    return f;
}

MeterFrame grFrame(float gr, bool bypassed = false)
{
    MeterFrame f;
    f.numSamples = 512;
    f.gainReductionDb = gr;
    f.bypassed = bypassed;
    return f;
}

UiFeed feedOf(const std::vector<MeterFrame>& frames, float dt = tick)
{
    UiFeed f;
    // The feed only points into the caller's vector. A braced temporary lasts until the end of the
    // full expression, so feedOf({f}) works inside a call, but a feed kept in a variable needs a
    // named vector.
    f.frames = frames.data();
    f.numFrames = static_cast<int>(frames.size());
    f.dt = dt;
    return f;
}

ControlSpec meter(const char* source)
{
    ControlSpec s;
    s.id = "vu";
    s.kind = ControlSpec::vu;
    s.source = source;
    s.w = 200.0f;
    s.h = 120.0f;
    s.pivotX = 100.0f;
    s.pivotY = 110.0f;
    s.needle = 100.0f;
    // With this range an angle becomes the position (angle + 40) / 80, so 0 degrees is 0.5. The
    // expected values on marks below depend on it.
    s.minAngle = -40.0f;
    s.maxAngle = 40.0f;
    return s;
}

class FaceMeter : public testing::Test
{
protected:
    // Declared before the window, so it is destroyed after the window and the controls that were
    // built on it.
    std::unique_ptr<Processor> processor = makeProcessor();
    ControlWindow ui;

    FaceControl& add(const ControlSpec& spec) { return ui.add(*processor, spec, 1.0f); }
};

TEST_F(FaceMeter, AnOutputMeterFedZeroVuSettlesThere)
{
    auto& vu = add(meter("out"));
    // Before any feed the needle stands where the law puts -40, not at 0.
    EXPECT_NEAR(vu.needlePosition(), qelmora::hw::needle::vuLawPosition(-40.0f), 1e-6f);
    // Two frames of unequal length at one level still average to that level, so the target is 0
    // VU.
    const std::vector<MeterFrame> frames{frameAt(-18.0f), frameAt(-18.0f, 128)};
    // 300 ticks are ten seconds, long enough for the overshoot to die out within the tight
    // tolerance.
    for (int i = 0; i < 300; ++i)
        vu.feed(feedOf(frames));
    EXPECT_NEAR(vu.needlePosition(), 0.6857142f, 1e-6f);
}

TEST_F(FaceMeter, SilenceRestsTheNeedleOnItsLowStop)
{
    auto& vu = add(meter("out"));
    MeterFrame silent;
    silent.numSamples = 512;
    for (int i = 0; i < 100; ++i)
        vu.feed(feedOf({silent}));
    // Exact comparison: the needle is held on the stop with its velocity cleared, not left
    // creeping towards it.
    EXPECT_EQ(vu.needlePosition(), -0.03f);
    EXPECT_EQ(vu.needleVelocity(), 0.0f);
}

// Targets of one tick's frames, by mode and scale.
struct TargetCase
{
    const char* name;
    // A function, so that each spec is built in the test body and not when the suite's values are
    // listed.
    std::function<ControlSpec()> spec;
    std::vector<MeterFrame> frames;
    float expected;
};

class FaceMeterTarget : public FaceMeter, public testing::WithParamInterface<TargetCase>
{
};

TEST_P(FaceMeterTarget, PointsAtTheLevel)
{
    auto& vu = add(GetParam().spec());
    EXPECT_NEAR(vu.vuDeflectionTarget(feedOf(GetParam().frames)), GetParam().expected, 1e-5f);
}

ControlSpec grOnMarks(std::vector<std::pair<float, float>> marks)
{
    auto s = meter("gr");
    s.marks = std::move(marks);
    return s;
}

const auto law = qelmora::hw::needle::vuLawPosition;

// The plain cases meet at 0 VU, position 0.6857142, which is -18 dB at the default reference. For
// "out+10", -12 dB is 6 above that reference and the mode takes 6 off. In the weighted case 384 of
// 512 samples carry the level, so the reading is 10 log10(0.75), about -1.25 VU.
INSTANTIATE_TEST_SUITE_P(
    Modes, FaceMeterTarget,
    testing::Values(
        TargetCase{"Out", [] { return meter("out"); }, {frameAt(-18.0f)}, 0.6857142f},
        TargetCase{"InReadsTheInput",
                   [] { return meter("in"); },
                   {[]
                    {
                        auto f = frameAt(-18.0f);
                        // With the output silenced, a meter that read the wrong side would miss
                        // the expected position.
                        f.outMeanSquare = 0.0f;
                        return f;
                    }()},
                   0.6857142f},
        TargetCase{"NoFrames", [] { return meter("out"); }, {}, law(-40.0f)},
        TargetCase{"NoSamples", [] { return meter("out"); }, {frameAt(-18.0f, 0)}, law(-40.0f)},
        TargetCase{"Off", [] { return meter("off"); }, {frameAt(-18.0f)}, law(-40.0f)},
        TargetCase{"OutPlusTenReadsSixLower",
                   [] { return meter("out+10"); },
                   {frameAt(-12.0f)},
                   0.6857142f},
        TargetCase{
            "OutPlusTwoReadsAsOut", [] { return meter("out+2"); }, {frameAt(-18.0f)}, 0.6857142f},
        TargetCase{"ReferenceLevel",
                   []
                   {
                       auto s = meter("out");
                       s.refDbfs = -14.0f;
                       return s;
                   },
                   {frameAt(-14.0f)},
                   0.6857142f},
        // Mean squares weighted by samples: 3/4 at -18 dB and 1/4 silent.
        TargetCase{"WeightsBySamples",
                   [] { return meter("out"); },
                   {frameAt(-18.0f, 384), frameAt(-300.0f, 128)},
                   law(10.0f * std::log10(0.75f))},
        // Gain reduction: the deepest unbypassed frame, on positive or negative marks.
        TargetCase{"GrOnPositiveMarks",
                   [] {
                       // The -9 frame is bypassed, so -6 is the deepest and is looked up as 6 on
                       // these positive marks. That is a fifth of the way from 20 degrees to 0, so
                       // 16 degrees and position 0.7.
                       return grOnMarks({{0, 40}, {5, 20}, {10, 0}, {20, -40}});
                   },
                   {grFrame(-2.0f), grFrame(-6.0f), grFrame(-9.0f, true)},
                   (16.0f + 40.0f) / 80.0f},
        TargetCase{"GrOnNegativeMarks",
                   [] {
                       // Here the reduction keeps its sign: -6 is four tenths of the way from 0 to
                       // 40 degrees, again 16.
                       return grOnMarks({{-20, -40}, {-10, 0}, {0, 40}});
                   },
                   {grFrame(-6.0f)},
                   (16.0f + 40.0f) / 80.0f},
        TargetCase{
            "GrAllBypassedRests", [] { return meter("gr"); }, {grFrame(-6.0f, true)}, law(0.0f)},
        TargetCase{"GrRestsAtItsDefaultAngle",
                   []
                   {
                       auto s = meter("gr");
                       s.hasAngleDefault = true;
                       // 20 degrees is (20 + 40) / 80 = 0.75. Without a default angle a resting
                       // reduction meter points at law(0) instead, as the case before shows.
                       s.angleDefault = 20.0f;
                       return s;
                   },
                   {},
                   0.75f}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(FaceMeter, TheModeComesFromTheViewPropertyAndAnIndexOutsideTheListMeansGr)
{
    auto s = meter("view:meterMode");
    s.modes = {"in", "out"};
    // Selects "out" for as long as the view property has not been set.
    s.defaultPos = 1;
    auto& vu = add(s);
    EXPECT_EQ(vu.vuMode(), "out");
    processor->setViewProperty("meterMode", 0);
    EXPECT_EQ(vu.vuMode(), "in");
    // One past the end of the two modes; -1 below tries the other side.
    processor->setViewProperty("meterMode", 2);
    EXPECT_EQ(vu.vuMode(), "gr");
    processor->setViewProperty("meterMode", -1);
    EXPECT_EQ(vu.vuMode(), "gr");
}

TEST_F(FaceMeter, ANeedleAboveItsHighStopHoldsThere)
{
    auto& vu = add(meter("out"));
    for (int i = 0; i < 100; ++i)
        vu.feed(feedOf({frameAt(10.0f)}));
    EXPECT_EQ(vu.needlePosition(), 1.08f);
}

//==================================================================================================
// Lamps

ControlSpec lamp(const char* source)
{
    auto s = switchSpec(ControlSpec::lamp, "");
    s.source = source;
    return s;
}

TEST_F(FaceMeter, AnInputLampLightsAtItsLevelWhilePoweredAndNotBeforeFrames)
{
    auto& l = add(lamp("in:-6"));
    EXPECT_FALSE(l.lampIsLit());

    MeterFrame f;
    // A peak is an amplitude, so the division is by 20: -6 dB is about 0.501. Meeting the
    // threshold exactly is enough to light the lamp.
    f.inPeak = std::pow(10.0f, -6.0f / 20.0f);
    l.feed(feedOf({f}));
    EXPECT_TRUE(l.lampIsLit());
    l.feed(feedOf({})); // a tick without frames keeps the last peak
    EXPECT_TRUE(l.lampIsLit());

    // Bypass darkens the lamp with no new feed, so the lit state is worked out when asked and not
    // stored by the last tick.
    param(*processor, "bypass").setValueNotifyingHost(1.0f);
    EXPECT_FALSE(l.lampIsLit());
    param(*processor, "bypass").setValueNotifyingHost(0.0f);

    f.inPeak = std::pow(10.0f, -7.0f / 20.0f);
    l.feed(feedOf({f}));
    EXPECT_FALSE(l.lampIsLit());
}

struct LampCase
{
    const char* source;
    float lastGr;
    bool bypassed;
    bool lit;
};

class FaceLamp : public FaceMeter, public testing::WithParamInterface<LampCase>
{
};

TEST_P(FaceLamp, LightsByItsSource)
{
    const auto& c = GetParam();
    param(*processor, "bypass").setValueNotifyingHost(c.bypassed ? 1.0f : 0.0f);
    // On in every case, so "param:hfBell" lights while "param:lfBell", left alone, stays dark.
    param(*processor, "hfBell").setValueNotifyingHost(1.0f);
    processor->taps.lastGr = c.lastGr;
    auto& l = add(lamp(c.source));
    EXPECT_EQ(l.lampIsLit(), c.lit);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FaceLamp,
    testing::Values(
        LampCase{"power", 0.0f, false, true}, LampCase{"power", 0.0f, true, false},
        LampCase{"gr", -1.0f, true, true}, LampCase{"gr", -0.4f, false, false},
        LampCase{"above", -0.2f, false, true}, LampCase{"above", -0.2f, true, false},
        LampCase{"below", 0.0f, false, true}, LampCase{"below", 0.0f, true, false},
        LampCase{"gr:3", -3.0f, false, true}, LampCase{"gr:3", -2.9f, false, false},
        LampCase{"gr:3", -4.0f, true, false}, LampCase{"param:hfBell", 0.0f, false, true},
        LampCase{"param:lfBell", 0.0f, false, false}, LampCase{"param:nothing", 0.0f, false, false},
        LampCase{"view:lamp", -9.0f, false, false}, LampCase{"other:1", -9.0f, false, false}));

} // namespace
