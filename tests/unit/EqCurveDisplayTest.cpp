/*
 * Checks the EQ curve display from its geometry to its drag handling, its spectra and its drawn
 * cards, along with the display base and the spectrum analysis it relies on. Positions on the plot
 * are turned into frequency and gain and written to parameters, while the curve and the parameters
 * decide where the nodes sit. Tests that need a measured curve use CurveRig, which waits for it.
 * The others build a bare EqCurveDisplay and give it bands, a lookup or a curve by hand. Mouse
 * events are made here and passed straight to the handlers, so no window is needed.
 */
#include "DisplayFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{

using displaytest::Rig;
using qelmora::hw::Display;
using qelmora::hw::EqCurveDisplay;
using qelmora::hw::FaceSpec;
using qelmora::hw::Spectrum;

constexpr int lmf = 2, hpf = 0, lpf = 5, hf = 4; // band indices of this unit

// A display of this unit at the size it gets in the editor, with a measured curve in place.
struct CurveRig : Rig
{
    CurveRig()
    {
        // The tests below expect nodes, and a node needs a curve of at least two points to sit on,
        // so the constructor does not return before waiting for the measurement. The check is an
        // EXPECT because the ASSERT macros return from the function, which a constructor does not
        // allow.
        eq().setBounds(0, 0, 1064, 196);
        EXPECT_TRUE(displayUnit->waitForCurve(20000));
    }
    // The reference is good only as long as displayUnit lives; a test that resets the unit must
    // not use it afterwards.
    EqCurveDisplay& eq() { return *displayUnit->getEqCurve(); }
    // The value as the host sees it, from 0 to 1. The id has to exist, since the pointer is used
    // unchecked.
    float normalised(const char* id)
    {
        return processor.parameterTree.getParameter(id)->getValue();
    }
    // The value in the parameter's own unit. The frequencies dragged below are in kHz, so 0.632456
    // means 632 Hz.
    float plain(const char* id)
    {
        auto* p = processor.parameterTree.getParameter(id);
        return p->convertFrom0to1(p->getValue());
    }
};

TEST(EqCurveDisplay, GeometryAtTheEditorsSize)
{
    CurveRig rig;
    auto& eq = rig.eq();
    EXPECT_FALSE(eq.showTitle);
    // The glass leaves 2 px at either side, 8 px above and 4 px below: 1064 by 196 becomes 1060 by
    // 184.
    EXPECT_EQ(eq.glass(), juce::Rectangle<float>(2, 8, 1060, 184));
    // The plot is inset a further 30 px at the top, 32 px in total at each side of the component
    // counted from its left edge to x = 32, and 16 px at the bottom, which puts its lower edge at
    // 176.
    EXPECT_EQ(eq.plotArea(), juce::Rectangle<float>(32, 38, 996, 138));
    EXPECT_TRUE(eq.stripArea().isEmpty()) << "a glass under 300 px shows no cards";
    EXPECT_FLOAT_EQ(eq.xFor(20.0f), 32.0f);
    EXPECT_FLOAT_EQ(eq.xFor(20000.0f), 1028.0f);
    EXPECT_FLOAT_EQ(eq.xFor(5.0f), 32.0f) << "clamped to the plot";
    // The range is +/-18 dB over 138 px, so 0 dB lies 69 px down, and -40 dB is held at the lower
    // edge.
    EXPECT_FLOAT_EQ(eq.yFor(0.0f), 38.0f + 69.0f);
    EXPECT_FLOAT_EQ(eq.yFor(18.0f), 38.0f);
    EXPECT_FLOAT_EQ(eq.yFor(-40.0f), 176.0f);
    // The spectrum has a scale of its own on the same plot: 90 dB, from -6 at the top to -96 at
    // the bottom.
    EXPECT_FLOAT_EQ(eq.spectrumYFor(-6.0f), 38.0f);
    EXPECT_FLOAT_EQ(eq.spectrumYFor(-96.0f), 176.0f);

    eq.setBounds(0, 0, 1064, 320); // glass 304 high: cards take the bottom 74 px
    const auto g = eq.glass();
    EXPECT_EQ(eq.stripArea(),
              juce::Rectangle<float>(g.getX(), g.getBottom() - 74, g.getWidth(), 74));
    // Once the cards are shown, the plot ends 42 px above them.
    EXPECT_FLOAT_EQ(eq.plotArea().getBottom(), eq.stripArea().getY() - 42.0f);
}

TEST(EqCurveDisplay, CaptionAndRange)
{
    Rig rig;
    auto& eq = *rig.displayUnit->getEqCurve();
    // The literal is split because a hex escape takes in every hex digit that follows it: joined
    // up, the 1 and 8 of "18" would become part of \xb1.
    EXPECT_EQ(eq.caption(), juce::String(juce::CharPointer_UTF8("\xc2\xb1"
                                                                "18 dB")));
    // A range of 0 would leave the gain axis without a scale, so the display falls back to 18 dB.
    eq.setBands(eq.bands, 0.0f, eq.lookup);
    EXPECT_FLOAT_EQ(eq.rangeDb, 18.0f);
    // The caption rounds the range to whole decibels, so 12.4 reads as 12.
    eq.setBands(eq.bands, 12.4f, eq.lookup);
    EXPECT_EQ(eq.caption(), juce::String(juce::CharPointer_UTF8("\xc2\xb1"
                                                                "12 dB")));
}

TEST(EqCurveDisplay, DraggingTheLmfNodeSetsFrequencyAndGain)
{
    CurveRig rig;
    auto& eq = rig.eq();
    const auto plot = eq.plotArea();
    // The middle of a logarithmic axis from 20 Hz to 20 kHz is the square root of 20 x 20000, or
    // 632.456 Hz. The top edge is the full range of +18 dB.
    eq.moveBand(lmf, {plot.getCentreX(), plot.getY()});
    EXPECT_NEAR(rig.plain("lmfFreq"), 0.632456f, 1e-5f);
    EXPECT_NEAR(rig.normalised("lmfFreq"), 0.43362f, 1e-5f);
    EXPECT_NEAR(rig.plain("lmfGain"), 18.0f, 1e-4f);

    // Gain goes on past the plot: 80 px below the edge at 36 dB per 138 px is about -38.9 dB,
    // which the parameter's own range then limits to -20. Had the position been held to the plot,
    // the result would be -18.
    eq.moveBand(lmf, {plot.getX() - 50.0f, plot.getBottom() + 80.0f});
    EXPECT_NEAR(rig.plain("lmfFreq"), 0.2f, 1e-6f) << "20 Hz snaps to the range's start";
    EXPECT_NEAR(rig.plain("lmfGain"), -20.0f, 1e-4f) << "far below the plot clamps to the range";

    // The right edge means 20 kHz, beyond the end of this band's range, so the parameter stops at
    // 16 kHz.
    eq.moveBand(hf, {plot.getRight(), plot.getCentreY()});
    EXPECT_NEAR(rig.plain("hfFreq"), 16.0f, 1e-4f);
    EXPECT_NEAR(rig.plain("hfGain"), 0.0f, 1e-4f);
}

TEST(EqCurveDisplay, NoPlotMovesNothing)
{
    CurveRig rig;
    auto& eq = rig.eq();
    // The glass is only 36 px wide here, less than the plot's side margins, so no plot is left to
    // turn a position into a frequency or a gain.
    eq.setBounds(0, 0, 40, 30);
    ASSERT_TRUE(eq.plotArea().isEmpty());
    const float before = rig.normalised("lmfFreq");
    eq.moveBand(lmf, {10.0f, 10.0f});
    EXPECT_EQ(rig.normalised("lmfFreq"), before);

    juce::Image image(juce::Image::ARGB, 40, 30, true);
    juce::Graphics g(image);
    // Claims a spectrum so that painting would have traces to draw. There is no expectation after
    // it: the test passes if painting an empty plot gets through.
    eq.hasSpectrum = true;
    eq.paintEntireComponent(g, false); // nothing to draw traces on: draws the frame only
}

TEST(EqCurveDisplay, NodesOnTheCurveOfBandsThatAreIn)
{
    CurveRig rig;
    auto& eq = rig.eq();
    const auto node = eq.nodeArea(lmf);
    ASSERT_FALSE(node.isEmpty());
    EXPECT_FLOAT_EQ(node.getWidth(), 18.0f);
    EXPECT_FLOAT_EQ(node.getCentreX(), eq.xFor(eq.bandHz(eq.bands[lmf])));
    // The node follows the whole measured response at the band's frequency and not the band's own
    // gain setting, so it stays on the drawn line when neighbouring bands overlap.
    EXPECT_FLOAT_EQ(node.getCentreY(), eq.yFor(eq.responseAt(eq.bandHz(eq.bands[lmf]))));

    // The filter bands are out while "filters" is below 0.5.
    for (const int b : {hpf, lpf})
    {
        EXPECT_FALSE(eq.bandIn(eq.bands[static_cast<size_t>(b)]));
        EXPECT_TRUE(eq.nodeArea(b).isEmpty());
        EXPECT_EQ(eq.bandDetail(eq.bands[static_cast<size_t>(b)]), "OUT");
    }
    // Of the six bands, the high-pass and the low-pass are out, which leaves four until "filters"
    // is switched on.
    EXPECT_EQ(eq.bandsShown(), 4);
    rig.set("filters", 1.0f);
    EXPECT_EQ(eq.bandsShown(), 6);
    EXPECT_EQ(eq.bandDetail(eq.bands[hpf]), "IN");

    rig.processor.setViewProperty("traceCurve", false);
    EXPECT_TRUE(eq.nodeArea(lmf).isEmpty()) << "no node while the curve is off";
    // Indices just outside the six bands give an empty area.
    EXPECT_TRUE(eq.nodeArea(-1).isEmpty());
    EXPECT_TRUE(eq.nodeArea(6).isEmpty());
}

TEST(EqCurveDisplay, BandDetails)
{
    CurveRig rig;
    auto& eq = rig.eq();
    const juce::String dot(juce::CharPointer_UTF8(" \xc2\xb7 "));
    // The Q is compared with the parameter's own text, so the test does not fix how it is rounded.
    auto q = [&](const char* id)
    { return rig.processor.parameterTree.getParameter(id)->getCurrentValueAsText(); };
    EXPECT_EQ(eq.bandDetail(eq.bands[lmf]), "0.0 dB" + dot + "Q " + q("lmfQ"));
    EXPECT_EQ(eq.bandDetail(eq.bands[hf]), "0.0 dB" + dot + "SHELF");
    // A positive gain gets a plus sign, while 0.0 above is shown without one.
    rig.set("hfGain", 4.0f);
    rig.set("hfBell", 1.0f);
    rig.set("lmfGain", -3.3f);
    EXPECT_EQ(eq.bandDetail(eq.bands[hf]), "+4.0 dB" + dot + "BELL");
    // The unit is kept in the cut text, so this compares the gain part alone and leaves the Q out.
    EXPECT_EQ(eq.bandDetail(eq.bands[lmf]).upToFirstOccurrenceOf(" dB", true, false), "-3.3 dB");

    EqCurveDisplay bare(rig.lookAndFeel);
    EXPECT_TRUE(bare.bandDetail(eq.bands[lmf]).isEmpty()) << "no lookup, no detail";
}

// A frequency above 0 is used as the band's default. A value of 0 makes the test build a stepped
// band instead.
struct ValueCase
{
    float hz;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c)
{
    return os << c.hz << " Hz";
}

class EqBandValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P(EqBandValue, Reads)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    FaceSpec::EqBand band;
    band.defaultHz = GetParam().hz;
    band.freqSteps = {};
    // The bell switch is off in a new rig, so its value 0 picks the first of the two steps, 0 Hz,
    // which has to read as OFF.
    if (GetParam().hz <= 0.0f) // a stepped band at its 0 Hz step
    {
        band.freqParam = "hfBell";
        band.freqSteps = {0.0f, 1000.0f};
        eq.setBands({band}, 18.0f,
                    [&](const juce::String& id)
                    { return rig.processor.parameterTree.getParameter(id); });
    }
    EXPECT_EQ(eq.bandValue(band), GetParam().text);
}

// The choice between Hz and k Hz is made before rounding: 999.6 is below 1000 and reads "1000 Hz",
// while 1000 itself reads "1k Hz". Above that, up to two decimals are shown without trailing
// zeros, so 12500 gives 12.5k and 2345 gives 2.35k.
INSTANTIATE_TEST_SUITE_P(Texts, EqBandValue,
                         testing::Values(ValueCase{999.6f, "1000 Hz"}, ValueCase{1000.0f, "1k Hz"},
                                         ValueCase{12500.0f, "12.5k Hz"},
                                         ValueCase{1500.0f, "1.5k Hz"},
                                         ValueCase{10000.0f, "10k Hz"},
                                         ValueCase{2345.0f, "2.35k Hz"}, ValueCase{40.4f, "40 Hz"},
                                         ValueCase{0.0f, "OFF"}));

TEST(EqCurveDisplay, SteppedFrequencyDragPicksTheNearestStep)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    eq.setBounds(0, 0, 1064, 196);
    FaceSpec::EqBand band;
    band.freqParam = "lmfQ"; // any continuous parameter stands in for a stepped switch
    // Five steps spread evenly over the parameter's range put step i at i / 4.
    band.freqSteps = {0.0f, 50.0f, 100.0f, 200.0f, 400.0f};
    eq.setBands({band}, 18.0f,
                [&](const juce::String& id)
                { return rig.processor.parameterTree.getParameter(id); });
    auto* p = rig.processor.parameterTree.getParameter("lmfQ");
    const auto plot = eq.plotArea();

    // The left edge is 20 Hz, which in plain hertz is closer to 0 than to 50. The drag must still
    // choose 50, at index 1, so that moving a node cannot switch the band off.
    eq.moveBand(0, {plot.getX(), plot.getCentreY()});
    EXPECT_NEAR(p->getValue(), 1.0f / 4.0f, 1e-6f) << "the lowest step above 0";
    // 190 Hz is nearest to the step of 200, at index 3, and bandHz then reads the step's frequency
    // and not the dragged one.
    eq.moveBand(0, {eq.xFor(190.0f), plot.getCentreY()});
    EXPECT_NEAR(p->getValue(), 3.0f / 4.0f, 1e-6f);
    EXPECT_FLOAT_EQ(eq.bandHz(band), 200.0f);
    eq.moveBand(0, {plot.getRight(), plot.getCentreY()});
    EXPECT_NEAR(p->getValue(), 1.0f, 1e-6f);
}

TEST(EqCurveDisplay, DialGainAtThePlotCentreIsHalf)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    eq.setBounds(0, 0, 1064, 196);
    FaceSpec::EqBand band;
    band.gainParam = "hmfQ";
    band.gainIsDial = true;
    eq.setBands({band}, 18.0f,
                [&](const juce::String& id)
                { return rig.processor.parameterTree.getParameter(id); });
    auto* p = rig.processor.parameterTree.getParameter("hmfQ");
    // Starts away from the middle, so that the 0.5 below can only come from the drag.
    p->setValueNotifyingHost(0.9f);
    // A dial has no decibel scale: the height in the plot is its normalised value, with the centre
    // at 0.5. This band names no frequency parameter, so the horizontal position changes nothing.
    eq.moveBand(0, eq.plotArea().getCentre());
    EXPECT_NEAR(p->getValue(), 0.5f, 1e-6f);
    // Far above the plot the value is held at 1.
    eq.moveBand(0, {0.0f, -500.0f});
    EXPECT_NEAR(p->getValue(), 1.0f, 1e-6f);
}

TEST(EqCurveDisplay, ResponseAtInterpolatesInLogFrequency)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    // An empty curve reads as flat, 0 dB.
    EXPECT_EQ(eq.responseAt(1000.0f), 0.0f);
    eq.curve = {{100.0f, 2.0f}, {1000.0f, 4.0f}, {10000.0f, -2.0f}};
    // Below the first point and above the last, the end values are held and not extrapolated.
    EXPECT_FLOAT_EQ(eq.responseAt(50.0f), 2.0f);
    EXPECT_FLOAT_EQ(eq.responseAt(100.0f), 2.0f);
    // The geometric mean, about 3162 Hz, is halfway between the two points on a logarithmic axis,
    // so the result is halfway between 4 and -2 dB. Linear interpolation would give about 2.56 dB.
    EXPECT_NEAR(eq.responseAt(std::sqrt(1000.0f * 10000.0f)), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(eq.responseAt(1000.0f), 4.0f);
    EXPECT_FLOAT_EQ(eq.responseAt(20000.0f), -2.0f);

    eq.curve = {{100.0f, 2.0f}}; // one point: neither curve nor node
    eq.setBounds(0, 0, 1064, 196);
    eq.setBands({FaceSpec::EqBand{}}, 18.0f, {});
    EXPECT_TRUE(eq.nodeArea(0).isEmpty()) << "no node without a curve drawn to sit on";
    eq.curve.push_back({1000.0f, 4.0f});
    EXPECT_FALSE(eq.nodeArea(0).isEmpty());
}

TEST(EqCurveDisplay, ClickInTheCornerGrabsNothing)
{
    CurveRig rig;
    auto& eq = rig.eq();
    // The point (1, 1) lies outside the glass, which starts at (2, 8), so no node can be near it.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f},
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &eq, &eq, juce::Time::getCurrentTime(), {1.0f, 1.0f},
                             juce::Time::getCurrentTime(), 1, false);
    eq.mouseDown(e);
    EXPECT_EQ(eq.dragBand, -1);
    // A release after a press that took hold of nothing must also be handled, with dragBand still
    // at -1.
    eq.mouseUp(e);
}

//==================================================================================================
// Spectra

// A history of a sine at exactly bin k of the 4096-point transform.
std::vector<float> sineHistory(int bin, float amplitude, double rate, int size = 8192)
{
    std::vector<float> h(static_cast<size_t>(size));
    // A whole number of cycles fits any stretch of 4096 samples, so the tone falls on its bin
    // wherever the window starts and its level can be predicted exactly. The frequency depends on
    // the bin alone.
    const double w = juce::MathConstants<double>::twoPi * bin / Spectrum::size;
    for (int i = 0; i < size; ++i)
        h[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(w * i));
    (void)rate;
    return h;
}

// The feed holds plain pointers into the two vectors, so both must outlive it, and out must be at
// least as long as in because the history size is taken from in.
qelmora::hw::UiFeed feedOf(const std::vector<float>& in, const std::vector<float>& out,
                           int fresh = 512)
{
    qelmora::hw::UiFeed f;
    f.sampleRate = 48000.0;
    f.dt = 1.0f / 30.0f;
    f.inMid = in.data();
    f.outMid = out.data();
    f.outSide = out.data();
    f.historySize = static_cast<int>(in.size());
    f.numFresh = fresh;
    return f;
}

TEST(EqCurveSpectrum, FullScaleSineReadsSixDecibelsAboveFullScale)
{
    // The normalised Hann window sums to its length and the magnitude is divided by 1024: a sine
    // of amplitude 1 on a bin reads 20 log10(2048 / 1024) = +6.02 dB.
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    const auto in = sineHistory(100, 1.0f, 48000.0);
    // Half the amplitude is 6.02 dB less than the full-scale reading, which makes the output's
    // level 0 dB.
    const auto out = sineHistory(400, 0.5f, 48000.0);
    eq.feed(feedOf(in, out));
    EXPECT_TRUE(eq.hasSpectrum);
    EXPECT_EQ(eq.feedCount, 1);
    EXPECT_NEAR(eq.pre[100], 6.02f, 0.01f);
    EXPECT_NEAR(eq.post[400], 0.0f, 0.01f);
    EXPECT_LT(eq.pre[300], -100.0f);
    // On the first tick the hold rises at once to the level of the spectrum.
    EXPECT_FLOAT_EQ(eq.preHold[100], eq.pre[100]);
    EXPECT_FLOAT_EQ(eq.preHold[0], -140.0f) << "bin 0 is never held";
}

TEST(EqCurveSpectrum, HoldFallsOnlyOnTicksWithFreshSamples)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    const auto loud = sineHistory(100, 1.0f, 48000.0);
    const std::vector<float> silent(8192, 0.0f);
    eq.feed(feedOf(loud, loud));
    const float top = eq.preHold[100];
    eq.feed(feedOf(silent, silent));
    // In silence the hold comes down by 1.5 dB a tick, here from 6.02 to 4.52 dB, while the
    // spectrum itself falls straight away.
    EXPECT_FLOAT_EQ(eq.preHold[100], top - 1.5f);
    EXPECT_FLOAT_EQ(eq.postHold[100], top - 1.5f);
    eq.feed(feedOf(silent, silent, 0));
    EXPECT_FLOAT_EQ(eq.preHold[100], top - 1.5f) << "no fresh samples: nothing moves";
    EXPECT_EQ(eq.feedCount, 2);

    auto shortFeed = feedOf(silent, silent);
    // One sample short of the transform's 4096, so the tick is passed over.
    shortFeed.historySize = 4095;
    eq.feed(shortFeed);
    EXPECT_EQ(eq.feedCount, 2);
    auto noInput = feedOf(silent, silent);
    noInput.inMid = nullptr;
    noInput.sampleRate = 0.0;
    eq.feed(noInput);
    EXPECT_EQ(eq.feedCount, 2);
    // The rate is taken over even though the tick is not counted for want of input. A rate of 0 is
    // replaced by 44100, so what divides by it or scales with it still gets a usable number.
    EXPECT_EQ(eq.sampleRate, 44100.0);
}

//==================================================================================================
// Display base

TEST(DisplayBase, GlassBelowTheTitleRow)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    eq.setBounds(0, 0, 300, 200);
    EXPECT_EQ(eq.glass(), juce::Rectangle<float>(2, 8, 296, 188));
    eq.showTitle = true;
    // The title row takes 16 px from the top of the glass; the other margins stay as they were.
    EXPECT_EQ(eq.glass(), juce::Rectangle<float>(2, 24, 296, 172));

    // The margins would leave a negative width and height. Both are held at 0 while the corner
    // stays where it was, so what is drawn or measured from the glass does not turn inside out.
    eq.setBounds(0, 0, 3, 10); // smaller than its margins
    const auto g = eq.glass();
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.getPosition(), juce::Point<float>(2, 24));
    EXPECT_GE(g.getWidth(), 0.0f);
    EXPECT_GE(g.getHeight(), 0.0f);
    eq.showTitle = false;
    EXPECT_EQ(eq.glass(), juce::Rectangle<float>(2, 8, 0, 0));
}

TEST(DisplayBase, TraceOnWhileUnsetOrUnbound)
{
    Rig rig;
    EqCurveDisplay eq(rig.lookAndFeel);
    EXPECT_TRUE(eq.traceOn("tracePre"));
    juce::NamedValueSet views;
    // The lambda returns the fallback it is given for a key that is not set, so the expectation
    // that follows shows that traceOn passes true as its default.
    eq.getView = [&](const juce::String& key, const juce::var& fallback)
    { return views.getWithDefault(juce::Identifier(key), fallback); };
    EXPECT_TRUE(eq.traceOn("tracePre"));
    views.set("tracePre", false);
    EXPECT_FALSE(eq.traceOn("tracePre"));
}

TEST(DisplayBase, MakeDisplayForEveryKind)
{
    Rig rig;
    const auto& face = rig.processor.unitSpec.face;
    // The loop goes past both ends of the tested kinds on purpose: a number without a display here
    // must give a null pointer. Only kind 3 makes one.
    for (int k = -2; k <= 14; ++k)
    {
        auto d = qelmora::hw::makeDisplay(static_cast<qelmora::hw::DisplayKind>(k), rig.lookAndFeel,
                                          face);
        if (k == 3)
        {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->title, "Response");
            EXPECT_FALSE(d->showTitle);
            EXPECT_EQ(d->feedCount, 0);
            // The three callbacks start out empty; whoever creates the display has to bind them.
            EXPECT_FALSE(d->getView || d->setView || d->findParam);
        }
        else
            EXPECT_EQ(d, nullptr) << k;
    }
}

TEST(SpectrumAnalyse, NoSamplesGiveTheFloorEverywhere)
{
    Spectrum s;
    std::array<float, Spectrum::bins> out{};
    // Filled with a value that is not the floor, so a bin the analysis left unwritten would be
    // found.
    out.fill(3.0f);
    s.analyse(nullptr, 0, out);
    for (const float v : out)
        ASSERT_EQ(v, -140.0f);
}

TEST(SpectrumAnalyse, FewSamplesSitAtTheEndOfTheWindow)
{
    Spectrum s;
    std::vector<float> ten(10);
    for (size_t i = 0; i < ten.size(); ++i)
        ten[i] = static_cast<float>(i) * 0.1f - 0.3f;
    std::vector<float> padded(Spectrum::size, 0.0f);
    // The reference puts the ten samples last with zeros before them. The window weights each
    // position differently, so the spectra agree only if the short history is aligned the same
    // way.
    std::copy(ten.begin(), ten.end(), padded.end() - 10);

    std::array<float, Spectrum::bins> a{}, b{};
    s.analyse(ten.data(), 10, a);
    s.analyse(padded.data(), Spectrum::size, b);
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_FLOAT_EQ(a[k], b[k]) << k;

    // More than a window: only the newest 4096 count.
    std::vector<float> longer(Spectrum::size + 100, 0.7f);
    // The 100 samples left in front are a constant 0.7, which would change the low bins if the
    // analysis read them.
    std::copy(padded.begin(), padded.end(), longer.begin() + 100);
    s.analyse(longer.data(), static_cast<int>(longer.size()), a);
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_FLOAT_EQ(a[k], b[k]) << k;
}

} // namespace

namespace
{

// What a host sees of one parameter's gestures.
struct Gestures final : juce::AudioProcessorParameter::Listener
{
    // The listener registers itself here and is removed in the destructor, so the parameter has to
    // outlive it. The tests declare it after the rig, which makes it go first.
    explicit Gestures(juce::AudioProcessorParameter& p) : param(p) { param.addListener(this); }
    ~Gestures() override { param.removeListener(this); }
    // Counts only the changes made while a gesture is open; one sent before the beginning or after
    // the end is left out.
    void parameterValueChanged(int, float) override { changesInside += open ? 1 : 0; }
    void parameterGestureChanged(int, bool starting) override
    {
        (starting ? begins : ends) += 1;
        open = starting;
    }
    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0, changesInside = 0;
    bool open = false;
};

// Builds a single left-button event with the same point as its current and its mouse-down
// position. Nothing is posted to the desktop: the test hands the event to the component's handler
// itself.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(),
                            1, false);
}

TEST(EqCurveDisplay, ADragIsOneGesturePerParameterAndOneUndoStep)
{
    CurveRig rig;
    auto& eq = rig.eq();
    Gestures freq(*rig.processor.parameterTree.getParameter("lmfFreq"));
    Gestures gain(*rig.processor.parameterTree.getParameter("lmfGain"));
    Gestures other(*rig.processor.parameterTree.getParameter("hmfGain"));
    const float startFreq = rig.normalised("lmfFreq");

    const auto node = eq.nodeArea(lmf);
    const auto plot = eq.plotArea();
    // The node is 18 px wide, so 11 px from its centre is 2 px outside the drawn circle but must
    // still take hold of it.
    eq.mouseDown(
        mouseAt(eq, node.getCentre() + juce::Point<float>(11.0f, 0.0f))); // in the grab margin
    EXPECT_EQ(eq.dragBand, lmf);
    // Ten moves, each changing both parameters, must all fall inside the one gesture opened by the
    // press. The height, 10 px below the top, stands for about 15.4 dB on the +/-18 dB scale.
    for (int i = 1; i <= 10; ++i)
        eq.mouseDrag(
            mouseAt(eq, {node.getCentreX() + 20.0f * static_cast<float>(i), plot.getY() + 10.0f}));
    eq.mouseUp(mouseAt(eq, {node.getCentreX() + 200.0f, plot.getY() + 10.0f}));
    EXPECT_EQ(eq.dragBand, -1);

    EXPECT_EQ(freq.begins, 1);
    EXPECT_EQ(freq.ends, 1);
    EXPECT_EQ(gain.begins, 1);
    EXPECT_EQ(gain.ends, 1);
    EXPECT_GT(freq.changesInside, 0);
    EXPECT_GT(gain.changesInside, 0);
    EXPECT_EQ(other.begins, 0);
    EXPECT_GT(rig.plain("lmfGain"), 10.0f);

    // One undo has to bring back both frequency and gain, and nothing may be left to undo after
    // it. A step for each move or each parameter would fail one of these checks.
    rig.processor.undoHistory.undo();
    EXPECT_EQ(rig.normalised("lmfFreq"), startFreq) << "the whole drag is one step";
    EXPECT_NEAR(rig.plain("lmfGain"), 0.0f, 1e-6f);
    EXPECT_FALSE(rig.processor.undoHistory.canUndo());
}

TEST(EqCurveDisplay, ClosingMidDragEndsTheGestures)
{
    CurveRig rig;
    Gestures freq(*rig.processor.parameterTree.getParameter("lmfFreq"));
    auto& eq = rig.eq();
    eq.mouseDown(mouseAt(eq, eq.nodeArea(lmf).getCentre()));
    EXPECT_EQ(freq.begins, 1);
    // Destroys the display while the button is still down, so no mouseUp arrives. The destructor
    // path must close the gesture itself, or the host would go on treating the parameter as held.
    // The processor stays alive, so the listener can still count the end.
    rig.displayUnit.reset();
    EXPECT_EQ(freq.ends, 1);
}

} // namespace

namespace
{

// The band cards of a tall glass: a band that is out is drawn at 40 %.
TEST(EqCurveDisplay, CardsOfBandsThatAreOutAreDimmed)
{
    CurveRig rig;
    auto& eq = rig.eq();
    eq.setBounds(0, 0, 1064, 420);
    const auto strip = eq.stripArea();
    ASSERT_FALSE(strip.isEmpty());
    // Six cards share the strip, with 4 px at either end and five gaps of 8 px. On a strip 1060 px
    // wide each card is about 168.7 px.
    const float w = (strip.getWidth() - 8.0f - 8.0f * 5.0f) / 6.0f;
    // The left half of the ring of card i, where only the ring draws.
    auto ringLight = [&](const juce::Image& image, int card)
    {
        const float x = strip.getX() + 4.0f + static_cast<float>(card) * (w + 8.0f) + 13.7f;
        const int cx = juce::roundToInt(x + 0.7f), cy = juce::roundToInt(strip.getCentreY());
        float most = 0.0f;
        // Takes the brightest of three neighbouring pixels, so that rounding the ring's position
        // by one pixel does not miss its thin line.
        for (int dx = -1; dx <= 1; ++dx)
            most = std::max(most, image.getPixelAt(cx + dx, cy).getBrightness());
        return most;
    };
    // On the glass's dark colour, as the display unit's bezel puts it behind.
    auto render = [&]
    {
        juce::Image image(juce::Image::ARGB, eq.getWidth(), eq.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(rig.lookAndFeel.theme.displayGlass);
        eq.paintEntireComponent(g, true);
        return image;
    };
    // Both pictures come from the same display, and the switch set between them is the only
    // change, so a difference in brightness comes from the filter bands going in.
    const auto out = render();
    rig.set("filters", 1.0f);
    const auto in = render();
    ASSERT_TRUE(displaytest::writePng(out, displaytest::artefact("eq-cards-filters-out.png")));

    EXPECT_GT(ringLight(in, hpf), ringLight(out, hpf) + 0.15f) << "HPF card dimmed while out";
    EXPECT_GT(ringLight(in, lpf), ringLight(out, lpf) + 0.15f);
    // The LMF band is in both times and serves as the control: its ring must keep its brightness,
    // or the dimming would not be tied to the band being out.
    EXPECT_NEAR(ringLight(in, lmf), ringLight(out, lmf), 0.01f) << "a band that is in stays lit";
}

} // namespace
