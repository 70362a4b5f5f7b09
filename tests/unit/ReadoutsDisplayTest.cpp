/*
 * Feeds hand-built meter frames to the readout displays and checks both the numbers they keep and
 * the pixels they draw. framesTick() packs frames into one tick, feed() folds that tick into the
 * gain reduction, its hold and the two levels, and render() paints the result so that colours can
 * be counted in fixed rectangles. The later tests cover ParamReadoutsDisplay, which splits a
 * parameter's text into number and unit and finds its rows by id through a lookup the test
 * supplies.
 */
#include "client/hw/display/HwParamReadoutsDisplay.h"
#include "client/hw/display/HwReadoutsDisplay.h"

#include "KindsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using kindstest::frame;
using qelmora::hw::MeterFrame;
using qelmora::hw::ReadoutsDisplay;

// The frames of one tick and the values expected after it, in dB. The name also labels the case in
// failure output through operator<<, which spares gtest from dumping the raw struct.
struct ReadoutCase
{
    const char* name;
    std::vector<MeterFrame> frames;
    float gr, in, out;
};

std::ostream& operator<<(std::ostream& os, const ReadoutCase& c)
{
    return os << c.name;
}

class ReadoutsFeed : public testing::TestWithParam<ReadoutCase>
{
};

// A first tick has nothing to fall from, so the levels take the tick's values directly and the
// hold equals the current reduction. Bypassed frames do not count towards the reduction: of -3, -9
// (bypassed) and -4.5 the result is -4.5, and with every frame bypassed it is 0. Their levels
// still count. A frame with zero samples leaves the levels at the -120 dB floor but still gives
// its reduction.
TEST_P(ReadoutsFeed, OneTickFromTheStart)
{
    const auto& c = GetParam();
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.feed(kindstest::framesTick(c.frames).feed());
    EXPECT_EQ(d.feedCount, 1);
    EXPECT_NEAR(d.grNow, c.gr, 1e-4f);
    EXPECT_NEAR(d.grHold, c.gr, 1e-4f);
    EXPECT_NEAR(d.inLevelDb, c.in, 0.01f) << "a rise shows at once";
    EXPECT_NEAR(d.outLevelDb, c.out, 0.01f);
}

// In the weighted case -20 dB is a mean square of 0.01 and -40 dB is 0.0001, so the expected level
// is 10 log10(0.007525), about -21.2 dB; averaging the decibels would give -25.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReadoutsFeed,
    testing::Values(ReadoutCase{"one", {frame(-20.0f, -26.0f, -6.0f)}, -6.0f, -20.0f, -26.0f},
                    ReadoutCase{"deepest of the processed",
                                {frame(-20.0f, -20.0f, -3.0f), frame(-20.0f, -20.0f, -9.0f, true),
                                 frame(-20.0f, -20.0f, -4.5f)},
                                -4.5f,
                                -20.0f,
                                -20.0f},
                    ReadoutCase{
                        "all bypassed", {frame(-10.0f, -12.0f, -6.0f, true)}, 0.0f, -10.0f, -12.0f},
                    // Mean squares weighted by sample count: (3 * 0.01 + 1 * 0.0001) / 4.
                    ReadoutCase{"weighted",
                                {frame(-20.0f, -20.0f, 0.0f, false, 0.0f, 300),
                                 frame(-40.0f, -40.0f, 0.0f, false, 0.0f, 100)},
                                0.0f,
                                static_cast<float>(10.0 * std::log10((3 * 0.01 + 0.0001) / 4.0)),
                                static_cast<float>(10.0 * std::log10((3 * 0.01 + 0.0001) / 4.0))},
                    ReadoutCase{"no samples",
                                {frame(-20.0f, -20.0f, -2.0f, false, 0.0f, 0)},
                                -2.0f,
                                -120.0f,
                                -120.0f}));

TEST(ReadoutsDisplay, TickWithoutFramesChangesNothing)
{
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f, -3.0f)}).feed());
    // The empty tick must not count as a feed, nor let the levels start to fall.
    d.feed(kindstest::framesTick({}).feed());
    EXPECT_EQ(d.feedCount, 1);
    EXPECT_FLOAT_EQ(d.inLevelDb, -20.0f);
    EXPECT_FLOAT_EQ(d.grNow, -3.0f);
}

TEST(ReadoutsDisplay, LevelsFallWithTheirTimeConstantAndPeakHolds3s)
{
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f, -8.0f)}).feed());
    // The mean squares are overwritten with true zeros, so the level's target is the -120 dB
    // floor, while the reduction of -2 dB stays in the frame.
    auto silence = frame(-20.0f, -20.0f, -2.0f);
    silence.inMeanSquare = silence.outMeanSquare = 0.0f;
    d.feed(kindstest::framesTick({silence}, 0.1f).feed());
    // The level moves towards its target in decibels with a 0.3 s time constant. After 0.1 s, a is
    // about 0.283, so the level has gone from -20 to about -48.3 dB.
    const float a = 1.0f - std::exp(-0.1f / 0.3f);
    EXPECT_NEAR(d.inLevelDb, -20.0f + a * (-120.0f + 20.0f), 1e-3f);
    EXPECT_FLOAT_EQ(d.grNow, -2.0f);
    EXPECT_FLOAT_EQ(d.grHold, -8.0f) << "a shallower reduction waits for the hold to end";

    // Moving the start of the hold back by 3001 ms stands in for waiting; the next feed then finds
    // the hold over and takes the shallower value.
    d.holdSince -= 3001.0;
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f, -2.0f)}).feed());
    EXPECT_FLOAT_EQ(d.grHold, -2.0f);
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f, -5.0f)}).feed());
    EXPECT_FLOAT_EQ(d.grHold, -5.0f) << "a deeper one at once";

    // Twenty seconds of silence are more than sixty time constants, so the level ends close enough
    // to -120 dB to be shown as the placeholder instead of a number.
    for (int i = 0; i < 200; ++i)
        d.feed(kindstest::framesTick({silence}, 0.1f).feed());
    EXPECT_EQ(ReadoutsDisplay::numberText(d.inLevelDb), juce::CharPointer_UTF8("\xe2\x80\x93"));
}

TEST(ReadoutsDisplay, NumberTexts)
{
    EXPECT_EQ(ReadoutsDisplay::numberText(-3.0f), "-3.0");
    EXPECT_EQ(ReadoutsDisplay::numberText(-118.96f), "-119.0");
    EXPECT_EQ(ReadoutsDisplay::numberText(-119.0f), juce::CharPointer_UTF8("\xe2\x80\x93"));
    EXPECT_EQ(ReadoutsDisplay::numberText(2.26f), "2.3");
}

// Once custom lines are present a tick is still counted, but the reduction and the levels keep
// their starting values of 0 and -120 dB.
TEST(ReadoutsDisplay, LinesStopTheBuiltInMeters)
{
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.lines.push_back({"drive", [] { return juce::String("1.25 %"); }});
    d.feed(kindstest::framesTick({frame(-20.0f, -20.0f, -6.0f)}).feed());
    EXPECT_EQ(d.feedCount, 1);
    EXPECT_FLOAT_EQ(d.grNow, 0.0f);
    EXPECT_FLOAT_EQ(d.inLevelDb, -120.0f);
}

// The large first row's value is drawn in the trace colour, in the top 54 px; the small rows'
// values in the value colour below.
TEST(ReadoutsDisplay, RenderedRowsWhereTheLayoutPutsThem)
{
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 132, 196);
    d.footerText = [] { return juce::String("ratio 4:1"); };
    d.feed(kindstest::framesTick({frame(-12.0f, -18.0f, -6.0f)}).feed());
    const auto image = kindstest::render(d, "readouts");
    const auto& t = look.theme();
    // Row 1: y 8..62, its value below the 12 px label.
    EXPECT_GT(kindstest::countNear(image, {2, 20, 128, 42}, t.traceA, 40), 40);
    // This region spans rows 2 and 3, so the trace colour must stay within the large row.
    EXPECT_EQ(kindstest::countNear(image, {2, 62, 128, 134}, t.traceA, 40), 0);
    // Rows 2 to 4 (36 px each) carry values in the value colour.
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(kindstest::countNear(image, {2, 62 + 36 * row + 12, 60, 24}, t.displayValue, 60),
                  10)
            << row;
    // The footer in the bottom 12 px of the bounds less 6 px.
    EXPECT_GT(kindstest::countInk(image, {2, 178, 128, 12}), 5);
    // The band from y 166 to 177 takes in the end of the last row, which closes at 62 + 3 * 36 =
    // 170, and the gap above the footer at 178.
    EXPECT_EQ(kindstest::countInk(image, {2, 166, 128, 11}), 0)
        << "nothing between rows and footer";
}

TEST(ReadoutsDisplay, TinyBoundsDrawNothingNegative)
{
    kindstest::Look look;
    ReadoutsDisplay d(look.lookAndFeel);
    d.setBounds(0, 0, 3, 10);
    d.feed(kindstest::framesTick({frame(-12.0f, -18.0f, -6.0f)}).feed());
    const auto image = kindstest::render(d, "readouts-tiny");
    // No row fits in 3 by 10 pixels: every pixel is still the glass.
    EXPECT_EQ(kindstest::countNear(image, image.getBounds(), look.theme().displayGlass, 1),
              image.getWidth() * image.getHeight());
}

//==================================================================================================

struct SplitCase
{
    const char* text;
    const char* label;
    const char* number;
    const char* unit;
};

class ParamReadoutsSplit : public testing::TestWithParam<SplitCase>
{
};

// The unit is split off when the text ends in the parameter's own label. "12 ms" with the label dB
// therefore stays whole, as does "OFF", and the unit is then empty.
TEST_P(ParamReadoutsSplit, NumberAndUnit)
{
    const auto& c = GetParam();
    const auto [number, unit] = qelmora::hw::ParamReadoutsDisplay::splitValue(c.text, c.label);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(unit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParamReadoutsSplit,
                         testing::Values(SplitCase{"-3.0 dB", "dB", "-3.0", "dB"},
                                         SplitCase{"OFF", "dB", "OFF", ""},
                                         SplitCase{"4.0", "", "4.0", ""},
                                         SplitCase{"12 ms", "dB", "12 ms", ""}));

// Rows come from the unit's list; an id that names no parameter leaves no gap, and when it is
// the first, no row is large.
TEST(ParamReadoutsDisplay, RowsOfTheListedParameters)
{
    kindstest::Look look;
    qelmora::hw::FaceSpec face;
    juce::AudioParameterFloat gain("gain", "Gain", {-20.0f, 20.0f}, 6.0f,
                                   juce::AudioParameterFloatAttributes().withLabel("dB"));
    // Stands in for the processor's parameter lookup and gives null for an unknown id. It captures
    // gain by reference, so gain has to outlive the display.
    auto lookup = [&](const juce::String& id) -> juce::RangedAudioParameter*
    { return id == "gain" ? &gain : nullptr; };
    const auto& t = look.theme();

    face.readoutParams = {"gain"};
    qelmora::hw::ParamReadoutsDisplay d(look.lookAndFeel, face);
    d.findParam = lookup;
    d.setBounds(0, 0, 150, 196);
    const auto big = kindstest::render(d, "param-readouts");
    EXPECT_GT(kindstest::countNear(big, {2, 20, 146, 42}, t.traceA, 40), 40);

    // The list is changed on the same face after the display was built, and no setter is called:
    // the next render must pick up the new ids.
    face.readoutParams = {"missing", "gain"};
    const auto small = kindstest::render(d, "param-readouts-missing-first");
    // The large row belongs to the first listed id. That one is missing, so nothing may be drawn
    // in the trace colour.
    EXPECT_EQ(kindstest::countNear(small, {0, 0, 150, 196}, t.traceA, 40), 0);
    // The first place starts at y 8 and its label takes 12 px, so the small value is looked for
    // from y 20.
    EXPECT_GT(kindstest::countNear(small, {2, 20, 80, 24}, t.displayValue, 60), 10)
        << "the found row moves up into the first place";
}

} // namespace
