/*
 * Feeds hand-made meter ticks and sine histories to the envelope and harmonics displays, then
 * checks both the state they keep and the pixels they draw. Each tick is built by a helper, turned
 * into a feed and passed to the display. The rendering tests set the bounds first, feed, render to
 * an image and look for the trace colours at positions recomputed from the glass. Colours are
 * matched with a tolerance and positions to within a pixel or two.
 */
#include "client/hw/display/HwEnvelopeDisplay.h"
#include "client/hw/display/HwHarmonicsDisplay.h"

#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using kindstest::frame;
using qelmora::hw::EnvelopeDisplay;
using qelmora::hw::HarmonicsDisplay;

TEST(EnvelopeDisplay, Keeps240TicksOfPeaks)
{
    kindstest::Look look;
    EnvelopeDisplay d(look.lookAndFeel);
    EXPECT_EQ(d.inRing.size(), 240u);
    // One tick more than the ring holds: the 241st overwrites slot 0 and leaves the write index at
    // 241 - 240 = 1. The level changes with i % 7 so that neighbouring ticks can be told apart.
    for (int i = 0; i < 241; ++i)
        d.feed(kindstest::framesTick({frame(-20.0f - static_cast<float>(i % 7), -30.0f)}).feed());
    EXPECT_EQ(d.feedCount, 241);
    EXPECT_EQ(d.writeIndex, 1);
    // The newest tick has i = 240, and 240 % 7 = 2, so it was fed at -22 dB. The ring holds peaks,
    // which lie 3.0103 dB above the level given to frame(), hence -18.99 dB.
    EXPECT_NEAR(d.at(d.inRing, 239), -20.0f - 240 % 7 + 3.0103f, 0.01f) << "the newest peak";
    // Tick 0 has been overwritten, so the oldest one left is i = 1, fed at -21 dB and kept as
    // -17.99 dB.
    EXPECT_NEAR(d.at(d.inRing, 0), -20.0f - 1 % 7 + 3.0103f, 0.01f) << "the oldest kept";
    // A tick without frames must not take a slot in the ring, or the history would scroll while no
    // level arrives.
    d.feed(kindstest::framesTick({}).feed());
    EXPECT_EQ(d.feedCount, 241);
}

// A threshold of 0 dB in a frame stands for "not reported": in the case "one", the 0 after -18
// does not replace it.
struct ThresholdCase
{
    const char* name;
    std::vector<float> thresholds; // one frame each
    bool has;
    float value;
};

// Lets the test framework print the case by name when it fails, where it would otherwise dump the
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ThresholdCase& c)
{
    return os << c.name;
}

class EnvelopeThreshold : public testing::TestWithParam<ThresholdCase>
{
};

TEST_P(EnvelopeThreshold, LastReportedThresholdOfTheTick)
{
    const auto& c = GetParam();
    kindstest::Look look;
    EnvelopeDisplay d(look.lookAndFeel);
    // An earlier tick reports -40 dB first, so the case "none reported" shows that a tick without
    // a threshold clears the old one and does not just leave the initial state.
    d.feed(kindstest::framesTick({frame(-10.0f, -10.0f, 0.0f, false, -40.0f)}).feed());
    std::vector<qelmora::hw::MeterFrame> frames;
    for (const float t : c.thresholds)
        frames.push_back(frame(-10.0f, -10.0f, 0.0f, false, t));
    d.feed(kindstest::framesTick(frames).feed());
    EXPECT_EQ(d.hasThreshold, c.has);
    // Without a threshold the stored number has no meaning, so it is not compared.
    if (c.has)
    {
        EXPECT_EQ(d.thresholdDb, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, EnvelopeThreshold,
                         testing::Values(ThresholdCase{"none reported", {0.0f, 0.0f}, false, 0.0f},
                                         ThresholdCase{"one", {0.0f, -18.0f, 0.0f}, true, -18.0f},
                                         ThresholdCase{
                                             "last wins", {-12.0f, -24.0f}, true, -24.0f}));

TEST(EnvelopeDisplay, RenderedOutputLineAndThresholdAtTheirLevels)
{
    kindstest::Look look;
    EnvelopeDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 400, 196);
    const float outPeakDb = -12.0f;
    // Filling all 240 slots with the same tick makes both lines flat across the plot, so one
    // column is enough to find them. The output level is given 3.0103 dB low so that its peak
    // comes out at exactly -12 dB.
    for (int i = 0; i < 240; ++i)
        d.feed(kindstest::framesTick({frame(-24.0f, outPeakDb - 3.0103f, 0.0f, false, -36.0f)})
                   .feed());
    const auto image = kindstest::render(d, "envelope");
    const auto g = d.glass();
    // The middle of the plot, which is 30 px narrower than the glass.
    const int x = juce::roundToInt(g.getX() + 0.5f * (g.getWidth() - 30.0f));
    const auto& t = look.theme();
    EXPECT_NEAR(kindstest::topmostNear(image, x, 0, 196, t.traceC, 40),
                EnvelopeDisplay::yFor(outPeakDb, g.getBottom(), g.getHeight()), 2.0f);
    EXPECT_NEAR(kindstest::topmostNear(image, x, 0, 196, t.traceA, 60),
                EnvelopeDisplay::yFor(-36.0f, g.getBottom(), g.getHeight()), 2.0f);
}

TEST(EnvelopeDisplay, SilenceLiesOnTheBottomEdge)
{
    kindstest::Look look;
    EnvelopeDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 400, 196);
    auto silent = frame(-20.0f, -20.0f);
    // A peak of zero has no finite level in decibels, so the display has to clamp it to the bottom
    // of its scale.
    silent.inPeak = silent.outPeak = 0.0f;
    d.feed(kindstest::framesTick({silent}).feed());
    const auto image = kindstest::render(d, "envelope-silent");
    const auto g = d.glass();
    const int x = juce::roundToInt(g.getCentreX());
    const int bottom = juce::roundToInt(g.getBottom());
    // The box is 40 px wide and 4 px high and straddles the bottom edge, so a line lying on that
    // edge gives well over 20 matching pixels.
    EXPECT_GT(kindstest::countNear(image, {x - 20, bottom - 2, 40, 4}, look.theme().traceC, 200),
              20);
    // The same columns, from y = 30 down to 4 px above the bottom edge, must hold nothing of the
    // trace.
    EXPECT_EQ(kindstest::countNear(image, {x - 20, 30, 40, bottom - 34}, look.theme().traceC, 200),
              0);
}

//==================================================================================================

struct Tone
{
    double hz;
    float amplitude;
};

// Adds the tones sample by sample into one history and gives the same signal to mid, side and
// input, so a test does not depend on which of them the display reads.
kindstest::Tick tonesTick(std::vector<Tone> tones, double rate = 48000.0, int size = 8192)
{
    kindstest::Tick t;
    t.rate = rate;
    t.outMid.assign(static_cast<size_t>(size), 0.0f);
    for (const auto& tone : tones)
    {
        const auto s = displaytest::sineSamples(tone.hz, tone.amplitude, rate, size);
        for (size_t i = 0; i < s.size(); ++i)
            t.outMid[i] += s[i];
    }
    t.outSide = t.outMid;
    t.inMid = t.outMid;
    return t;
}

TEST(HarmonicsDisplay, FindsTheFundamentalAndItsThirdHarmonic)
{
    kindstest::Look look;
    HarmonicsDisplay d(look.lookAndFeel);
    // On bins of the 4096-point transform (48000 / 4096 Hz apart), so that no scalloping
    // differs between them.
    const double bin = 48000.0 / 4096.0;
    // Bin 86 is 1007.8 Hz and bin 258 is exactly three times that. The amplitudes 0.5 and 0.05 are
    // a factor of 10 apart, which is the -20 dB expected of the third harmonic.
    d.feed(tonesTick({{86.0 * bin, 0.5f}, {258.0 * bin, 0.05f}}).feed());
    EXPECT_EQ(d.feedCount, 1);
    EXPECT_NEAR(d.fundamentalHz, 86.0 * bin, 1.0);
    // Index 0 is the fundamental, so harmonic n is found at index n - 1.
    EXPECT_NEAR(d.harmonicDb[2] - d.harmonicDb[0], -20.0f, 0.5f);
    EXPECT_LT(d.harmonicDb[1] - d.harmonicDb[0], -60.0f) << "no second harmonic";
}

TEST(HarmonicsDisplay, QuietSignalClearsTheFundamentalAndStaleTicksKeepThePicture)
{
    kindstest::Look look;
    HarmonicsDisplay d(look.lookAndFeel);
    d.feed(tonesTick({{1000.0, 0.5f}}).feed());
    const float h1 = d.harmonicDb[0];
    d.feed(tonesTick({{1000.0, 0.0001f}}).feed()); // -80 dB
    // Too quiet a signal sets the frequency to 0, but it still counts as a processed tick and
    // leaves the last levels standing.
    EXPECT_EQ(d.fundamentalHz, 0.0f);
    EXPECT_EQ(d.harmonicDb[0], h1) << "the levels stay";
    EXPECT_EQ(d.feedCount, 2);

    auto stale = tonesTick({{500.0, 0.5f}});
    // With no fresh samples the tick is ignored altogether, although its tone would be loud enough
    // to be found.
    stale.fresh = 0;
    d.feed(stale.feed());
    EXPECT_EQ(d.feedCount, 2);
    EXPECT_EQ(d.fundamentalHz, 0.0f);

    auto shortHistory = tonesTick({{500.0, 0.5f}}, 48000.0, 2048);
    d.feed(shortHistory.feed());
    EXPECT_EQ(d.feedCount, 2) << "under 4096 samples";
}

// A 3 kHz fundamental: its bar and those of harmonics 2 to 6; 21 kHz is past the plot.
TEST(HarmonicsDisplay, RenderedBarsUpToTwentyKilohertz)
{
    kindstest::Look look;
    HarmonicsDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 520, 196);
    d.feed(tonesTick({{3000.0, 0.5f}, {6000.0, 0.05f}, {9000.0, 0.02f}}).feed());
    const auto image = kindstest::render(d, "harmonics");
    const auto g = d.glass();
    const float pw = g.getWidth() - 30.0f, ph = g.getHeight() - 12.0f, b = g.getY() + ph;
    // The frequency axis is logarithmic over the three decades from 20 Hz to 20 kHz: 1.30103 is
    // log10(20), and 200 Hz falls a third of the way across.
    auto xOf = [&](float f) { return g.getX() + (std::log10(f) - 1.30103f) * pw / 3.0f; };
    // The level axis runs from -100 dB at the bottom to 0 dB at the top, so a level of -50 dB sits
    // at half height.
    auto yOf = [&](float v) { return b - std::clamp((v + 100.0f) / 100.0f, 0.0f, 1.0f) * ph; };
    const auto& t = look.theme();
    // The bars stand at multiples of the frequency the display found, which can differ a little
    // from 3000 Hz, so the column is computed from that.
    const int fx = juce::roundToInt(xOf(d.fundamentalHz));
    EXPECT_NEAR(kindstest::topmostNear(image, fx, 0, 196, t.traceC, 30), yOf(d.harmonicDb[0]),
                1.5f);
    const int hx = juce::roundToInt(xOf(2.0f * d.fundamentalHz));
    EXPECT_NEAR(kindstest::topmostNear(image, hx, 0, 196, t.traceA, 30), yOf(d.harmonicDb[1]),
                1.5f);
    // The 3 px allow for the width of a bar that stands right at the edge.
    const int end = juce::roundToInt(xOf(20000.0f)) + 3;
    EXPECT_EQ(kindstest::countNear(image, {end, 0, 520 - end, 196}, t.traceA, 60), 0)
        << "nothing past 20 kHz";
    // Six times 3 kHz is 18 kHz, the last harmonic inside the plot. Its label is looked for in a
    // box 28 px wide just above the base line.
    EXPECT_GT(kindstest::countInk(image,
                                  {juce::roundToInt(xOf(6.0f * d.fundamentalHz)) - 14,
                                   juce::roundToInt(b) - 16, 28, 14},
                                  0.3f),
              0)
        << "harmonic 6 is labelled";
}

} // namespace
