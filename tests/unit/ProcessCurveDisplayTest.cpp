/*
 * Checks ProcessCurveDisplay and SpectrumTrace with made-up curves and a sine whose peaks are
 * known beforehand. Curve 0 is the whole response and each response part of the face adds one
 * more, so the two-part face used here has three. The tests first read lookups and tags straight
 * from the display, then render it to an image and look for colours where xFor and yFor place the
 * same values. Bounds, curves, bound views and the fed tick all have to be in place before the
 * render.
 */
#include "client/hw/display/HwProcessCurveDisplay.h"

#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using qelmora::hw::FaceSpec;
using qelmora::hw::ProcessCurveDisplay;
using qelmora::hw::SpectrumTrace;
using Curve = ProcessCurveDisplay::Curve;

// 241 points from 20 Hz to 20 kHz of a level function.
Curve curveOf(const std::function<float(float)>& db)
{
    Curve c;
    // Both ends are included, which makes 241 points with 80 steps to the decade: j = 80 gives 200
    // Hz and j = 160 gives 2 kHz.
    for (int j = 0; j <= 240; ++j)
    {
        const float hz = 20.0f * std::pow(1000.0f, static_cast<float>(j) / 240.0f);
        c.emplace_back(hz, db(hz));
    }
    return c;
}

// A bump of gain dB at hz, one octave wide.
std::function<float(float)> bump(float hz, float gain)
{
    // Captures by value, because the returned function outlives the two parameters. One octave
    // from the centre the level is down to exp(-2), about 0.14 of the gain.
    return [=](float f)
    {
        const float octaves = std::log2(f / hz);
        return gain * std::exp(-octaves * octaves * 2.0f);
    };
}

// LOW reads the curve of its own part. AIR has the flag set that makes it a difference tag, read
// from curve 0. ULTRA lies wholly above the 20 kHz where the test curves end.
FaceSpec twoParts()
{
    FaceSpec face;
    face.eqRangeDb = 12.0f;
    face.responseParts = {
        {"low", {"p0"}, {{"LOW", 40.0f, 400.0f, false}}},
        {"air", {"p1"}, {{"AIR", 2000.0f, 40000.0f, true}, {"ULTRA", 25000.0f, 30000.0f, false}}}};
    return face;
}

TEST(ProcessCurveDisplay, CurvesPerPartAndTheirLookups)
{
    kindstest::Look look;
    const auto face = twoParts();
    ProcessCurveDisplay d(look.lookAndFeel, face);
    // The whole curve and one for each of the two parts.
    EXPECT_EQ(d.curves.size(), 3u);
    EXPECT_FALSE(d.hasCurves());
    // The sign before the number is not ASCII, which the plain char constructor of juce::String
    // expects, so it goes through CharPointer_UTF8.
    EXPECT_EQ(d.caption(), juce::String(juce::CharPointer_UTF8("\xc2\xb1")) + "12 dB");
    EXPECT_EQ(d.traceKeys(), (qelmora::hw::Display::TraceKeys{{"SPECTRUM", "traceSpectrum"},
                                                              {"CURVES", "traceCurves"}}));
    d.setCurve(0, {{100.0f, 0.0f}, {1000.0f, 6.0f}});
    d.setCurve(7, {{100.0f, 1.0f}}); // no such curve: ignored
    // Below the first point the curve keeps the first level, and above the last point it keeps the
    // last one.
    EXPECT_FLOAT_EQ(d.responseAt(0, 50.0f), 0.0f);
    // The geometric mean, about 316 Hz, is halfway on a log axis and gives 3 dB. Interpolating
    // linearly in Hz would give about 1.4 dB.
    EXPECT_FLOAT_EQ(d.responseAt(0, std::sqrt(100.0f * 1000.0f)), 3.0f) << "linear in ln(f)";
    EXPECT_FLOAT_EQ(d.responseAt(0, 5000.0f), 6.0f);
    EXPECT_FLOAT_EQ(d.responseAt(1, 500.0f), 0.0f) << "an empty curve";
    // An index past the last curve reads as 0 dB, just as an empty curve does.
    EXPECT_FLOAT_EQ(d.responseAt(9, 500.0f), 0.0f);
    d.setCurve(1, {{20.0f, 0.0f}});
    d.setCurve(2, {{20.0f, 0.0f}});
    EXPECT_TRUE(d.hasCurves());

    FaceSpec none;
    ProcessCurveDisplay single(look.lookAndFeel, none);
    EXPECT_EQ(single.curves.size(), 1u);
    EXPECT_TRUE(single.tags().empty());
}

TEST(ProcessCurveDisplay, TagsMarkTheLargestDeviationInTheirBand)
{
    kindstest::Look look;
    const auto face = twoParts();
    ProcessCurveDisplay d(look.lookAndFeel, face);
    EXPECT_TRUE(d.tags().empty()) << "no curve 0 yet";
    // The bumps sit on different curves, so a tag that read the wrong one would find a flat band:
    // 5 kHz is on curve 0, 120 Hz on curve 1.
    d.setCurve(0, curveOf(bump(5000.0f, 4.0f)));
    d.setCurve(1, curveOf(bump(120.0f, -5.0f)));
    d.setCurve(2, curveOf([](float) { return 0.0f; }));
    const auto tags = d.tags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].label, "LOW");
    EXPECT_EQ(tags[0].curve, 1u);
    // Neighbouring points are 2.9 % apart, so 3 % allows the tag to be one point off the true
    // centre.
    EXPECT_NEAR(tags[0].hz, 120.0f, 120.0f * 0.03f);
    // The deviation is judged by its size and reported with its sign, so a dip is found as well as
    // a peak.
    EXPECT_NEAR(tags[0].db, -5.0f, 0.05f);
    EXPECT_EQ(tags[1].curve, 0u) << "a difference tag marks curve 0";
    EXPECT_NEAR(tags[1].hz, 5000.0f, 5000.0f * 0.03f);
    EXPECT_NEAR(tags[1].db, 4.0f, 0.05f);
    EXPECT_EQ(tags[2].label, "ULTRA");
    EXPECT_FLOAT_EQ(tags[2].hz, 25000.0f) << "a band above 20 kHz sits at its lower limit";
    EXPECT_FLOAT_EQ(tags[2].db, 0.0f);
}

TEST(SpectrumTrace, BandsRiseAtOnceAndFall12dBPerSecond)
{
    SpectrumTrace trace;
    kindstest::Tick tick;
    tick.outMid = displaytest::sineSamples(1000.0, 0.5f, 44100.0);
    tick.rate = 0.0; // analysed as 44100
    trace.feed(tick.feed());
    EXPECT_TRUE(trace.hasData);
    EXPECT_EQ(trace.sampleRate, 44100.0);
    const float atTone = trace.at(1000.0f);
    EXPECT_GT(atTone, -20.0f);
    EXPECT_LT(trace.at(100.0f), atTone - 40.0f);
    EXPECT_EQ(trace.bands[0], trace.at(10.0f)) << "below 20 Hz: the first band";

    auto stale = tick;
    // With no fresh samples the feed only lets the bands fall: 0.5 s at 12 dB per second is 6 dB.
    stale.fresh = 0;
    stale.dt = 0.5f;
    const float before = trace.bands[30];
    trace.feed(stale.feed());
    EXPECT_FLOAT_EQ(trace.bands[30], before - 6.0f);
    // Another 600 dB of fall, far more than there is room for, to show that the bands stop at the
    // floor of -140.
    for (int i = 0; i < 100; ++i)
        trace.feed(stale.feed());
    EXPECT_EQ(trace.bands[30], -140.0f);
}

// The whole curve on a 12 dB range: its bump at 1 kHz where the mapping puts it, the curve
// beyond the range along the clamp line, a tag inside the plot.
TEST(ProcessCurveDisplay, RenderedCurvesAndTagsInsideThePlot)
{
    kindstest::Look look;
    const auto face = twoParts();
    ProcessCurveDisplay d(look.lookAndFeel, face);
    kindstest::Views views;
    // The display takes its trace switches from these views, which lets the later render turn the
    // part curves off.
    views.bind(d);
    d.setBounds(0, 0, 600, 196);
    d.setCurve(0,
               curveOf([](float f) { return bump(1000.0f, 6.0f)(f) + bump(12000.0f, 30.0f)(f); }));
    d.setCurve(1, curveOf(bump(120.0f, -5.0f)));
    d.setCurve(2, curveOf([](float) { return 0.0f; }));
    kindstest::Tick tick;
    tick.outMid = displaytest::sineSamples(1000.0, 0.5f, 44100.0);
    d.feed(tick.feed());
    const auto image = kindstest::render(d, "process-curve");

    const auto p = ProcessCurveDisplay::plotIn(d.glass());
    const auto& t = look.theme();
    const int x1k = juce::roundToInt(ProcessCurveDisplay::xFor(p, 1000.0f));
    // Searches the column at 1 kHz downwards for the trace colour. The line has a width, so its
    // upper edge is expected one pixel above the mapped 6 dB.
    EXPECT_NEAR(kindstest::topmostNear(image, x1k, juce::roundToInt(p.getY()),
                                       juce::roundToInt(p.getBottom()), t.traceA, 40),
                d.yFor(p, 6.0f) - 1.0f, 2.0f);
    const int x12k = juce::roundToInt(ProcessCurveDisplay::xFor(p, 12000.0f));
    // Past the range the curve runs on the clamp line, just beyond the plot's top edge: its
    // fill reaches the top row of the plot.
    EXPECT_NEAR(d.yFor(p, 100.0f), p.getCentreY() - 1.08f * p.getHeight() / 2.0f, 1e-3f);
    const auto top = image.getPixelAt(x12k, juce::roundToInt(p.getY()) + 1);
    EXPECT_GT(top.getRed() - top.getBlue(), 8) << "the curve's fill";

    // The tag boxes stay inside the plot, the one above 20 kHz too; the two near the right edge
    // stack 18 px apart.
    const auto placed = d.placeTags(p);
    ASSERT_EQ(placed.size(), 3u);
    for (const auto& t2 : placed)
        EXPECT_TRUE(p.contains(t2.box)) << t2.tag.label;
    EXPECT_EQ(placed[2].tag.label, "ULTRA");
    // The 12 kHz peak and the 25 kHz band end up close together at the right edge, so ULTRA moves
    // down one row while LOW and AIR keep the top one.
    EXPECT_FLOAT_EQ(placed[2].box.getY() - placed[1].box.getY(), 18.0f);
    EXPECT_FLOAT_EQ(placed[2].box.getRight(), p.getRight());
    EXPECT_FLOAT_EQ(placed[0].box.getY(), p.getY() + 2.0f);
    ProcessCurveDisplay cramped(look.lookAndFeel, face);
    cramped.curves = d.curves;
    // Only 30 px high: the first row starts at 2, so a second one would start at 20 and have 10 px
    // left, too little for a box.
    const juce::Rectangle<float> low{0.0f, 0.0f, 500.0f, 30.0f};
    EXPECT_EQ(cramped.placeTags(low).size(), 2u) << "a stack past the plot's bottom is left out";
    const int right = juce::roundToInt(p.getRight());
    EXPECT_EQ(kindstest::countInk(image,
                                  {right + 1, juce::roundToInt(p.getY()), 600 - right - 1,
                                   juce::roundToInt(p.getHeight())},
                                  0.35f),
              0)
        << "nothing bright right of the plot";

    // The 20k grid label would hang past the glass: it is moved in, whole.
    const auto g = d.glass();
    EXPECT_GT(kindstest::countInk(
                  image,
                  juce::Rectangle<float>(g.getRight() - 30.0f, p.getBottom() + 2.0f, 30.0f, 11.0f)
                      .toNearestInt(),
                  0.3f),
              3);

    views.values["traceCurves"] = false;
    const auto off = kindstest::render(d, "process-curve-no-parts");
    const int x120 = juce::roundToInt(ProcessCurveDisplay::xFor(p, 120.0f));
    // The colour as it ends up in the image: the part's lightened, partly transparent trace laid
    // over the glass. It has to follow the colours used in the painting.
    const auto partColour = t.displayGlass.overlaidWith(
        t.traceA.interpolatedWith(juce::Colours::white, 0.45f).withAlpha(0.75f));
    // A small window around the dip of -5 dB at 120 Hz. The whole curve is practically 0 dB there,
    // so it does not cross the window.
    EXPECT_GT(kindstest::countNear(image,
                                   {x120 - 10, juce::roundToInt(d.yFor(p, -5.0f)) - 2, 20, 5},
                                   partColour, 80),
              0)
        << "the part curve with its trace on";
    // The same window and tolerance as with the trace on, so the switch is the one thing that
    // differs.
    EXPECT_EQ(kindstest::countNear(off, {x120 - 10, juce::roundToInt(d.yFor(p, -5.0f)) - 2, 20, 5},
                                   partColour, 80),
              0)
        << "gone with it off";
}

TEST(ProcessCurveDisplay, TinyBoundsDrawNothing)
{
    kindstest::Look look;
    const auto face = twoParts();
    ProcessCurveDisplay d(look.lookAndFeel, face);
    d.setBounds(0, 0, 20, 20);
    d.setCurve(0, curveOf([](float) { return 3.0f; }));
    EXPECT_TRUE(ProcessCurveDisplay::plotIn(d.glass()).isEmpty());
    // No pixel is checked; painting with an empty plot just has to come through.
    kindstest::render(d, "process-curve-tiny");
}

} // namespace
