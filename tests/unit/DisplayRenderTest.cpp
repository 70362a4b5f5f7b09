/*
 * Draws the display unit into an image and reads the pixels back. The first test sets parameters,
 * lays the unit out, waits for the measured curve and feeds a sine before it takes the snapshot,
 * because the picture shows whatever has arrived by then. Positions are worked out with the curve
 * display's own mapping and shifted by its place in the unit. The second test compares two
 * snapshots that differ in the armed parameter.
 */
#include "DisplayFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using displaytest::Rig;

// The display unit as it stands under the faceplate, drawn: two bands boosted, a 1 kHz sine
// going in, the measured curve in place.
TEST(DisplayUnitRender, BoostedBandsRiseAboveTheZeroLineAndTheSineShows)
{
    Rig rig;
    rig.set("lmfGain", 10.0f);
    rig.set("hfGain", 8.0f);
    rig.set("hfBell", 1.0f);
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 1200, juce::roundToInt(u.preferredHeight()));
    // Without this wait the snapshot could be taken before the curve has arrived, and curveTop
    // would have nothing to find.
    ASSERT_TRUE(u.waitForCurve(20000));

    const double rate = 44100.0;
    const auto in = displaytest::sineSamples(1000.0, 0.5f, rate);
    const auto out = displaytest::sineSamples(1000.0, 0.5f, rate);
    qelmora::hw::UiFeed feed;
    feed.sampleRate = rate;
    feed.dt = 1.0f / 30.0f;
    // The feed holds plain pointers, so both sample vectors must outlive the call to feed.
    feed.inMid = in.data();
    feed.outMid = out.data();
    feed.outSide = out.data();
    feed.historySize = 8192;
    // One tick's worth of samples: 44100 / 30 = 1470.
    feed.numFresh = 1470;
    u.feed(feed);

    const auto image = u.createComponentSnapshot(u.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(displaytest::writePng(image, displaytest::artefact("display-unit.png")));

    const auto& eq = *u.getEqCurve();
    const auto origin = eq.getPosition().toFloat();
    const auto trace = rig.lookAndFeel.theme.traceA;
    const int zeroY = juce::roundToInt(origin.y + eq.yFor(0.0f));
    // The topmost pixel of the curve's own colour in the column of a frequency.
    auto curveTop = [&](float hz)
    {
        // xFor and yFor work in the display's own coordinates, while the image covers the whole
        // unit, hence the added origin.
        const int x = juce::roundToInt(origin.x + eq.xFor(hz));
        const auto plot = eq.plotArea() + origin;
        for (int y = juce::roundToInt(plot.getY()); y < juce::roundToInt(plot.getBottom()); ++y)
        {
            const auto c = image.getPixelAt(x, y);
            // The summed channel differences allow for antialiasing; a pixel off by 15 in each
            // channel gives 45 and still counts as the trace.
            if (std::abs(c.getRed() - trace.getRed()) + std::abs(c.getGreen() - trace.getGreen()) +
                    std::abs(c.getBlue() - trace.getBlue()) <
                60)
                return y;
        }
        return -1;
    };
    // Half the plot height spans rangeDb, so at 180 px and 18 dB one dB would be 5 px and the 4 dB
    // threshold below 20 px.
    const float pxPerDb = eq.plotArea().getHeight() / 2.0f / eq.rangeDb;
    for (const float hz : {380.0f, 650.0f, 6500.0f, 9500.0f})
    {
        const int top = curveTop(hz);
        ASSERT_GE(top, 0) << hz;
        EXPECT_LT(top, zeroY - juce::roundToInt(4.0f * pxPerDb)) << hz << " Hz: the boost shows";
    }
    for (const float hz : {30.0f, 2500.0f})
    {
        const int top = curveTop(hz);
        ASSERT_GE(top, 0) << hz;
        // Smaller y is higher up, so a positive response is subtracted from the zero line.
        EXPECT_NEAR(static_cast<float>(top),
                    static_cast<float>(zeroY) - eq.responseAt(hz) * pxPerDb, 3.0f)
            << hz << " Hz: near the line";
    }

    // The sine's peak: bright spectrum fill high up at 1 kHz, none an octave away.
    const int high = juce::roundToInt(origin.y + eq.plotArea().getY() + 12.0f);
    auto brightness = [&](float hz) {
        return image.getPixelAt(juce::roundToInt(origin.x + eq.xFor(hz)) + 1, high).getBrightness();
    };
    EXPECT_GT(brightness(1000.0f), brightness(500.0f) + 0.1f);
    EXPECT_GT(brightness(1000.0f), brightness(2000.0f) + 0.1f);
    const auto peak = std::max_element(eq.pre.begin() + 1, eq.pre.end());
    // Bin k stands for k * rate / 4096, about 10.8 Hz apart. 1 kHz falls at 92.9, so bin 93
    // (1001.3 Hz) is within the one-bin tolerance. The search starts at bin 1 to leave DC out.
    EXPECT_NEAR(static_cast<double>(peak - eq.pre.begin()) * rate / 4096.0, 1000.0, rate / 4096.0);
}

// The strip's controls carry the MIDI-learn marks as the faceplate's do.
TEST(DisplayUnitRender, LearnMarksOnTheStrip)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 1200, juce::roundToInt(u.preferredHeight()));
    // The margin of 8 px takes in what is drawn just outside the knob's own bounds.
    const auto area = u.getAdvanced()[0]->getBounds().expanded(8);
    const auto plain = u.createComponentSnapshot(u.getLocalBounds(), true, 1.0f);
    rig.host.armed = "hpf";
    const auto armed = u.createComponentSnapshot(u.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(displaytest::writePng(armed, displaytest::artefact("display-unit-armed.png")));

    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += plain.getPixelAt(x, y) != armed.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 40) << "a ring around the armed knob";
    const auto other = u.getAdvanced()[4]->getBounds().expanded(8);
    for (int y = other.getY(); y < other.getBottom(); ++y)
        for (int x = other.getX(); x < other.getRight(); ++x)
            ASSERT_EQ(plain.getPixelAt(x, y), armed.getPixelAt(x, y)) << "only the armed control";
}

} // namespace
