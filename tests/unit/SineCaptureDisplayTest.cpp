/*
 * Checks the three displays that draw a captured sine: the wave itself, the input to output curve
 * and the harmonic bars. Most tests measure a test unit with SineProbe, hand the capture to
 * setCapture() and compare the display's own geometry with the rendered pixels. Separately, feed()
 * follows the live input peak, which places the dot on the waveshaper curve. Expected values come
 * from the clipper's formula, out = in - 0.2 in^3, at a test amplitude of 0.5.
 */
#include "client/hw/display/HwHarmonicBarsDisplay.h"
#include "client/hw/display/HwWaveformDisplay.h"
#include "client/hw/display/HwWaveshaperDisplay.h"

#include "KindsFixture.h"
#include "KindsTestPorts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using kindstest::frame;
using qelmora::hw::HarmonicBarsDisplay;
using qelmora::hw::SineCapture;
using qelmora::hw::SineProbe;
using qelmora::hw::WaveformDisplay;
using qelmora::hw::WaveshaperDisplay;

// A real capture of the cubic clipper at 48 kHz (period 48).
SineCapture clipperCapture(kindstest::Shape shape = kindstest::Shape::clipper)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(shape, log);
    // With 48 samples per period each sample is 7.5 degrees, so the positive crest lies at index
    // 12 and the trough at index 36; the tests below rely on these indices.
    return SineProbe::measure(unit, {0.5f, 0.5f}, 48000.0, false, [] { return false; });
}

TEST(SineCaptureDisplay, EmptyUntilTheFirstCapture)
{
    kindstest::Look look;
    WaveshaperDisplay d(look.lookAndFeel);
    EXPECT_FALSE(d.capture.hasWaveform());
    EXPECT_EQ(d.capture.levelDb, -140.0f);
    EXPECT_EQ(d.capture.harmonicsDb[3], 0.0f);
    EXPECT_EQ(d.liveDot(), std::make_pair(0.0f, 0.0f));
    d.setBounds(0, 0, 220, 196);
    // A live peak is set on purpose, so the missing dot is down to the missing capture and not to
    // a silent input.
    d.livePeak = 0.3f;
    const auto image = kindstest::render(d, "waveshaper-empty");
    EXPECT_EQ(kindstest::countNear(image, image.getBounds(), look.theme().traceA, 60), 0)
        << "no curve and no dot";
}

TEST(SineCaptureDisplay, LivePeakRisesAtOnceAndFallsWith300ms)
{
    kindstest::Look look;
    WaveformDisplay d(look.lookAndFeel);
    // The frame's peak is that of a sine at the given level: -9.0309 dB is a mean square of 0.125,
    // and the square root of twice that is 0.5. The -20 dB frame has the lower peak, about 0.14.
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f), frame(-9.0309f, -20.0f)}).feed());
    EXPECT_NEAR(d.livePeak, 0.5f, 1e-4f) << "the largest input peak";
    auto quiet = frame(-20.0f, -20.0f);
    quiet.inPeak = 0.0f;
    // One tick of 0.3 s is exactly one time constant, so 0.5 falls to 0.5 / e, about 0.184. The
    // peak falls as a linear amplitude, not in decibels.
    d.feed(kindstest::framesTick({quiet}, 0.3f).feed());
    EXPECT_NEAR(d.livePeak, 0.5f * std::exp(-1.0f), 1e-4f);
    d.feed(kindstest::framesTick({}).feed());
    EXPECT_EQ(d.feedCount, 2);
}

TEST(SineCaptureDisplay, WaveScaleFitsTheLargerOfInputAndOutput)
{
    kindstest::Look look;
    WaveformDisplay d(look.lookAndFeel);
    // Without a capture the scale rests at a small positive floor instead of zero.
    EXPECT_FLOAT_EQ(d.waveScale(), 0.001f);
    d.setCapture(clipperCapture());
    EXPECT_FLOAT_EQ(d.waveScale(), 1.12f * 0.5f) << "the clipper's output is smaller";
    d.setCapture(clipperCapture(kindstest::Shape::gain));
    // Doubling the output of a copy makes it the larger wave: its peak goes from 0.5 to 1.0, and
    // with the 12 percent headroom the scale becomes 1.12.
    auto louder = d.capture;
    for (auto& v : louder.output)
        v *= 2.0f;
    d.setCapture(louder);
    EXPECT_NEAR(d.waveScale(), 1.12f, 1e-3f);
}

TEST(WaveshaperDisplay, LiveDotFollowsTheInputPeakUpToTheCrest)
{
    kindstest::Look look;
    WaveshaperDisplay d(look.lookAndFeel);
    d.setCapture(clipperCapture());
    // 0.25 is 0.5 sin 30 degrees, the fourth sample after the zero crossing, which is why a
    // tolerance of 0.02 is enough although neighbouring samples lie further apart.
    d.livePeak = 0.25f;
    const auto [in, out] = d.liveDot();
    EXPECT_NEAR(in, 0.25f, 0.02f); // a sample of the rising quarter
    // The dot takes input and output from the same captured sample, so the pair satisfies the
    // clipper's formula, here about 0.25 and 0.247.
    EXPECT_NEAR(out, in - 0.2f * in * in * in, 1e-5f);
    d.livePeak = 0.9f; // above the test amplitude: the crest
    EXPECT_NEAR(d.liveDot().first, 0.5f, 1e-6f);
}

// The captured output wave of the clipper: its crest at a quarter period lies where the mapping
// puts it, and the dashed input reaches higher.
TEST(WaveformDisplay, RenderedWaveAtItsSamples)
{
    kindstest::Look look;
    WaveformDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 400, 196);
    d.setCapture(clipperCapture());
    const auto image = kindstest::render(d, "waveform");
    const auto p = WaveformDisplay::plotIn(d.glass());
    const size_t n = d.capture.input.size();
    const auto crest = d.pointFor(p, 12, n, d.capture.output[12]);
    EXPECT_NEAR(
        kindstest::topmostNear(image, juce::roundToInt(crest.x), 0, 196, look.theme().traceA, 40),
        crest.y, 2.0f);
    const auto trough = d.pointFor(p, 36, n, d.capture.output[36]);
    // topmostNear() finds the upper edge, but a trough needs the lower one, so this loop keeps the
    // last matching pixel of the column. If none matches, -1 remains and the comparison fails.
    int bottom = -1;
    for (int y = 0; y < 196; ++y)
        if (kindstest::colourDistance(image.getPixelAt(juce::roundToInt(trough.x), y),
                                      look.theme().traceA) < 40)
            bottom = y;
    EXPECT_NEAR(bottom, trough.y, 2.0f);
}

TEST(WaveshaperDisplay, RenderedCurveAndDot)
{
    kindstest::Look look;
    WaveshaperDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 220, 196);
    d.setCapture(clipperCapture());
    d.livePeak = 0.25f;
    const auto image = kindstest::render(d, "waveshaper");
    const auto sq = WaveshaperDisplay::squareIn(d.glass());
    // At the curve's crest (input 0.5) the output is 0.475.
    const auto crest = d.map(sq, 0.5f, 0.475f);
    // A square of 5 by 5 pixels allows for rounding and antialiasing around the mapped point.
    EXPECT_GT(kindstest::countNear(
                  image, juce::Rectangle<float>(5.0f, 5.0f).withCentre(crest).toNearestInt(),
                  look.theme().traceA, 60),
              0);
    const auto [in, out] = d.liveDot();
    const auto dot = d.map(sq, in, out);
    // The dot is nearly white, which tells it from the curve running underneath.
    EXPECT_GT(image.getPixelAt(juce::roundToInt(dot.x), juce::roundToInt(dot.y)).getBrightness(),
              0.95f);
}

TEST(HarmonicBarsDisplay, FundamentalFullAndTheThirdAtItsLevel)
{
    kindstest::Look look;
    HarmonicBarsDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 320, 196);
    kindstest::Views views;
    views.bind(d);
    d.setCapture(clipperCapture());
    const auto g = d.glass();
    const auto f = d.barFor(g, 1);
    // The bar area is the glass less 18 px. A harmonic's bar covers the range from -84 to 0 dB, so
    // one at -42 dB would be half of bh.
    const float bh = g.getHeight() - 14.0f - 4.0f;
    EXPECT_NEAR(f.getHeight(), bh, 0.01f) << "always full height";
    const auto h3 = d.barFor(g, 3);
    // Harmonic numbers start at 1 but the array at 0, so the third harmonic is harmonicsDb[2].
    EXPECT_NEAR(h3.getHeight(), (d.capture.harmonicsDb[2] + 84.0f) / 84.0f * bh, 0.01f);
    // The clipper is an odd function and produces no even harmonics, so the second lies below the
    // range.
    EXPECT_TRUE(d.barFor(g, 2).isEmpty()) << "at or below -84 dB: no bar";

    auto image = kindstest::render(d, "harmonic-bars");
    const auto& t = look.theme();
    EXPECT_NEAR(
        kindstest::topmostNear(image, juce::roundToInt(h3.getCentreX()), 0, 196, t.traceA, 30),
        h3.getY(), 1.5f);
    // The fundamental is drawn in traceB at 55 percent over the glass, so the blended colour is
    // what has to be looked for.
    const juce::Colour fundamental = t.displayGlass.overlaidWith(t.traceB.withAlpha(0.55f));
    EXPECT_NEAR(
        kindstest::topmostNear(image, juce::roundToInt(f.getCentreX()), 0, 196, fundamental, 20),
        f.getY(), 1.5f);

    // Changing the bound view value is enough for the next render to leave out the third
    // harmonic's bar; no new capture is set.
    views.values["traceHarm"] = false;
    image = kindstest::render(d, "harmonic-bars-off");
    EXPECT_EQ(kindstest::countNear(image, h3.toNearestInt(), t.traceA, 30), 0);
    EXPECT_GT(kindstest::countInk(image, f.reduced(1.0f).toNearestInt(), 0.2f), 50)
        << "the fundamental stays";
}

} // namespace
