/*
 * Checks how a control reads a parameter or view property, turns it into a position from 0 to 1,
 * and turns that into a drawing angle or an image frame. Tables drive most of the tests: a row
 * describes the control and the expected result, and the test body adds that control to a window
 * and asks it. Position rows first put the processor into a state, while angle rows skip the bound
 * value and pass a position straight in. The last test checks that a change, from the parameter or
 * from the control itself, is reported by one feed and not by the next.
 */
#include "tests/unit/FaceControlFixture.h"

#include <cmath>

// How a control turns its bound value into positions and drawing angles.
namespace
{
using namespace facetest;

// Each test gets a fresh processor and window from this fixture, so a value set by one case cannot
// reach another.
class FaceBinding : public testing::Test
{
protected:
    // Declared before ui so that it is destroyed after it: the controls in the window are made
    // with a reference to this processor.
    std::unique_ptr<Processor> processor = makeProcessor();
    ControlWindow ui;
};

//==================================================================================================
// Positions

struct PositionCase
{
    const char* name;
    // Held as a function, so the spec is built when the test runs and not when the table is
    // registered.
    std::function<ControlSpec()> spec;
    std::function<void(Processor&)> state;
    int numPositions;
    // Normalised: index i of n positions stands at i / (n - 1), so index 1 of 3 is 0.5.
    float position;
};

class FacePosition : public FaceBinding, public testing::WithParamInterface<PositionCase>
{
};

TEST_P(FacePosition, ReadsTheBoundValue)
{
    const auto& c = GetParam();
    // The state is set before the control exists, so the control has to pick up a value that is
    // already there and cannot rely on a change notice.
    c.state(*processor);
    auto& control = ui.add(*processor, c.spec());
    EXPECT_EQ(control.numPositions(), c.numPositions);
    EXPECT_NEAR(control.position(), c.position, 1e-6f);
}

// Spec bound to the view property "pick", the one setView writes. defaultPos is an index, used
// when the property is absent or not a number: 1 of 3 positions reads as 0.5, and 3 of 5 as 0.75.
ControlSpec view(ControlSpec::Kind kind, int positions, int defaultPos = 0)
{
    auto s = switchSpec(kind, "view:pick", positions);
    s.defaultPos = defaultPos;
    return s;
}

auto setView(juce::var v)
{
    // The value is captured by copy because the function runs long after setView has returned.
    return [v](Processor& p) { p.setViewProperty("pick", v); };
}
auto setParam(const char* id, float normalised)
{
    // Only the pointer id is captured, so callers must pass text that outlives the table, such as
    // a string literal.
    return [id, normalised](Processor& p) { param(p, id).setValueNotifyingHost(normalised); };
}
// For rows that test the processor's initial values, or a spec whose binding leads nowhere.
void nothing(Processor&) {}

// "mode" has eight steps, so its index i is written as i / 7, and the step count of the parameter
// wins over the count in the spec. View values are cut to a whole index and then clamped: with
// five positions "2.7" becomes 2 and reads 2 / 4 = 0.5, while 1.0e300 becomes 4 and reads 1.0. The
// last argument makes the row's name part of the test name, so names must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bindings, FacePosition,
    testing::Values(
        PositionCase{"ChoiceHasItsSteps",
                     [] { return switchSpec(ControlSpec::selector, "mode", 3); },
                     setParam("mode", 2.0f / 7.0f), 8, 2.0f / 7.0f},
        PositionCase{"SwitchParameterHasTwo",
                     [] { return switchSpec(ControlSpec::lever, "hfBell", 5); },
                     setParam("hfBell", 1.0f), 2, 1.0f},
        PositionCase{"ContinuousTakesTheLayoutsPositions",
                     [] { return switchSpec(ControlSpec::selector, "mix", 5); },
                     setParam("mix", 0.3f), 5, 0.3f},
        PositionCase{"FewerThanThreeMeanTwo",
                     [] { return switchSpec(ControlSpec::selector, "mix", 1); }, nothing, 2, 0.0f},
        PositionCase{"ToggleHasTwo", [] { return switchSpec(ControlSpec::toggle, "mode", 5); },
                     nothing, 2, 0.0f},
        PositionCase{"Inverted",
                     []
                     {
                         auto s = switchSpec(ControlSpec::lever, "bypass");
                         // Bypass starts at 0, so the inverted control reads 1 - 0 = 1.
                         s.invert = true;
                         return s;
                     },
                     nothing, 2, 1.0f},
        PositionCase{"LitWhenAtItsValue",
                     []
                     {
                         auto s = switchSpec(ControlSpec::lever, "mode", 5);
                         // A lit value turns the control into an on/off button, so the five
                         // positions asked for above give way to two: 1 at index 4 of "mode", 0 at
                         // any other.
                         s.litValue = 4.0f / 7.0f;
                         return s;
                     },
                     setParam("mode", 4.0f / 7.0f), 2, 1.0f},
        PositionCase{"DarkAwayFromItsValue",
                     []
                     {
                         auto s = switchSpec(ControlSpec::lever, "mode");
                         s.litValue = 4.0f / 7.0f;
                         return s;
                     },
                     setParam("mode", 5.0f / 7.0f), 2, 0.0f},
        PositionCase{"BitMaskAtIndexFive",
                     []
                     {
                         auto s = switchSpec(ControlSpec::toggle, "mode");
                         // The mask is tested against the index, not the normalised value: 5 is
                         // binary 101, and 101 & 010 is 0, so the control is off.
                         s.bitMask = 2;
                         return s;
                     },
                     setParam("mode", 5.0f / 7.0f), 2, 0.0f},
        PositionCase{"BitMaskAtIndexSix",
                     []
                     {
                         auto s = switchSpec(ControlSpec::toggle, "mode");
                         // Index 6 is binary 110, and 110 & 010 is not 0, so the control is on.
                         s.bitMask = 2;
                         return s;
                     },
                     setParam("mode", 6.0f / 7.0f), 2, 1.0f},
        PositionCase{"ViewAbsentReadsTheDefault", [] { return view(ControlSpec::selector, 3, 1); },
                     nothing, 3, 0.5f},
        PositionCase{"ViewIndexAboveIsClamped", [] { return view(ControlSpec::selector, 3); },
                     setView(9), 3, 1.0f},
        PositionCase{"ViewIndexBelowIsClamped", [] { return view(ControlSpec::selector, 3); },
                     setView(-4), 3, 0.0f},
        PositionCase{"ViewTextIsReadAsANumber", [] { return view(ControlSpec::selector, 5); },
                     setView("2"), 5, 0.5f},
        PositionCase{"ViewLongDigitTextIsClamped", [] { return view(ControlSpec::selector, 5); },
                     setView("99999999999999999999"), 5, 1.0f},
        PositionCase{"ViewFractionIsTruncated", [] { return view(ControlSpec::selector, 5); },
                     setView("2.7"), 5, 0.5f},
        PositionCase{"ViewHugeNumberIsClamped", [] { return view(ControlSpec::selector, 5); },
                     setView(1.0e300), 5, 1.0f},
        PositionCase{"ViewNotANumberReadsTheDefault",
                     [] { return view(ControlSpec::selector, 5, 3); }, setView(std::nan("")), 5,
                     0.75f},
        PositionCase{"ViewWithoutAName",
                     [] { return switchSpec(ControlSpec::selector, "view:", 3); }, nothing, 3,
                     0.0f},
        PositionCase{"UnknownParameter", [] { return switchSpec(ControlSpec::lever, "nothing"); },
                     nothing, 2, 0.0f}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(FaceBinding, AViewLitButtonStoresItsIndexAndRepaintsItsSiblings)
{
    auto spec = view(ControlSpec::lever, 2);
    // For a view property the lit value is a plain index, unlike the normalised fraction used with
    // a parameter. The property is still absent here and reads as index 0, so the button starts
    // dark.
    spec.litValue = 2.0f;
    auto& button = ui.add(*processor, spec);
    EXPECT_FALSE(button.isLit());
    ui.click(button, {5.0f, 5.0f});
    // The fallback of -1 differs from the expected index, so a click that stored nothing would
    // fail here.
    EXPECT_EQ(static_cast<int>(processor->getViewProperty("pick", -1)), 2);
    EXPECT_TRUE(button.isLit());
}

//==================================================================================================
// Drawing angles

struct AngleCase
{
    const char* name;
    std::function<ControlSpec()> spec;
    // Passed straight to angleFor, so no parameter has to be set for these rows.
    float position;
    float degrees;
};

class FaceAngle : public FaceBinding, public testing::WithParamInterface<AngleCase>
{
};

TEST_P(FaceAngle, DrawsAtTheAngleOfThePosition)
{
    auto& control = ui.add(*processor, GetParam().spec());
    // angleFor answers in radians, while the table is in degrees.
    EXPECT_NEAR(juce::radiansToDegrees(control.angleFor(GetParam().position)), GetParam().degrees,
                1e-3f);
}

ControlSpec scaled(bool invert)
{
    auto s = knobSpec("hfFreq");
    // Pairs of plain value and degrees, in rising order, with straight lines between them. The
    // value 8 lies 3/5 of the way from 5 to 10, so its angle is -30 + 0.6 x 60 = 6.
    s.scale = {{1.5f, -150.0f}, {2.0f, -90.0f}, {5.0f, -30.0f}, {10.0f, 30.0f}, {16.0f, 150.0f}};
    s.invert = invert;
    return s;
}

// The scaled rows turn the value 8 into a position over the range 1.5 to 16: 6.5 / 14.5 = 0.448.
// The inverted knob gets 1 - 0.448 and must land on the same 6 degrees. The plain knob's -67.5 is
// a quarter of a 270 degree sweep that starts at -135.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaceAngle,
    testing::Values(
        AngleCase{"ToggleOn", [] { return switchSpec(ControlSpec::toggle, "hfBell"); }, 1.0f, 0.0f},
        AngleCase{"ToggleOff", [] { return switchSpec(ControlSpec::toggle, "hfBell"); }, 0.0f,
                  180.0f},
        AngleCase{"LeverOfThreeLeft", [] { return switchSpec(ControlSpec::lever, "mix", 3); }, 0.0f,
                  -35.0f},
        AngleCase{"LeverOfThreeMiddle", [] { return switchSpec(ControlSpec::lever, "mix", 3); },
                  0.5f, 0.0f},
        AngleCase{"LeverOfThreeRight", [] { return switchSpec(ControlSpec::lever, "mix", 3); },
                  1.0f, 35.0f},
        AngleCase{"SelectorWithAngles",
                  []
                  {
                      auto s = switchSpec(ControlSpec::selector, "mix", 3);
                      // One angle per position, with no blending between them: 0.6 x 2 = 1.2 goes
                      // to index 1, which is 10 degrees.
                      s.angles = {-60.0f, 10.0f, 80.0f};
                      return s;
                  },
                  0.6f, 10.0f},
        AngleCase{"KnobOnItsScale", [] { return scaled(false); }, (8.0f - 1.5f) / 14.5f, 6.0f},
        AngleCase{"InvertedKnobOnItsScale", [] { return scaled(true); },
                  1.0f - (8.0f - 1.5f) / 14.5f, 6.0f},
        AngleCase{"PlainKnob", [] { return knobSpec(); }, 0.25f, -67.5f},
        AngleCase{"DecorativeKnob",
                  []
                  {
                      auto s = knobSpec("");
                      s.decorative = true;
                      s.hasAngleDefault = true;
                      // A decorative knob stays at this angle, whatever position is asked for.
                      s.angleDefault = 42.0f;
                      return s;
                  },
                  0.9f, 42.0f}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(FaceBinding, TheLegendOfAValueIsHeldAtTheScaleEnds)
{
    // legendDegrees takes a plain value, not a position. Below 1.5 and above 16 the end angles
    // hold, and 3.5, halfway from 2 to 5, gives -60.
    auto& knob = ui.add(*processor, scaled(false));
    EXPECT_EQ(knob.legendDegrees(1.0f), -150.0f);
    EXPECT_EQ(knob.legendDegrees(20.0f), 150.0f);
    EXPECT_NEAR(knob.legendDegrees(3.5f), -60.0f, 1e-4f);
}

//==================================================================================================
// Frames of images that are not strips

struct ImageFrameCase
{
    // Zero frames means that the count is taken from the image's proportions.
    int width, height, frames;
    float position;
    int frame;
};

class FaceImageFrame : public FaceBinding, public testing::WithParamInterface<ImageFrameCase>
{
};

TEST_P(FaceImageFrame, CountsFramesFromTheImageWhenNotGiven)
{
    const auto& c = GetParam();
    auto spec = knobSpec("mix");
    spec.filmstrip = "film.png";
    spec.frames = c.frames;
    // Capturing c by reference is fine here because the test parameter outlives the test body.
    const FaceControl::ImageLoader loader = [&c](const juce::String& name)
    {
        return name == "film.png" ? juce::Image(juce::Image::ARGB, c.width, c.height, true)
                                  : juce::Image();
    };
    param(*processor, "mix").setValueNotifyingHost(c.position);
    auto& knob = ui.add(*processor, spec, 0.5f, false, loader);
    EXPECT_EQ(knob.frameIndex(), c.frame);
}

// The long side divided by the short side gives the count, in either direction: 10 x 640 has 64
// frames and 30 x 10 has 3. The frame is position x (count - 1), rounded. A given count wins, so
// 16 frames end at index 15, and a square image has the single frame 0.
INSTANTIATE_TEST_SUITE_P(Images, FaceImageFrame,
                         testing::Values(ImageFrameCase{10, 640, 0, 0.5f, 32}, // 31.5 to even
                                         ImageFrameCase{30, 10, 0, 0.5f, 1},
                                         ImageFrameCase{30, 10, 0, 1.0f, 2},
                                         ImageFrameCase{10, 640, 16, 1.0f, 15},
                                         ImageFrameCase{10, 10, 0, 1.0f, 0}));

} // namespace

//==================================================================================================
// The UI tick

namespace
{
using namespace facetest;

// A control reports on the tick what changed since the last one, whoever changed it: a host on
// its own thread, or the user on this one (which the control shows at once, and which the
// display unit's strip still learns on the tick to redraw the value badge beside it).
TEST(FaceControlTick, EveryChangeShowsOnceOnTheNextTick)
{
    auto processor = makeProcessor();
    ControlWindow ui;
    auto& knob = ui.add(*processor, knobSpec());
    // An empty feed, without meter frames, so only a changed value can make the knob report
    // something.
    const qelmora::hw::UiFeed tick{};
    EXPECT_FALSE(knob.feed(tick)); // nothing changed since it was made

    param(*processor, "hfGain").setValueNotifyingHost(0.9f);
    EXPECT_TRUE(knob.feed(tick));
    // The feed before took the change in; a second report would mean needless repaints on later
    // ticks.
    EXPECT_FALSE(knob.feed(tick));

    knob.setPosition(0.2f, true);
    // The parameter has the new value before any feed, yet the next feed must still report the
    // change.
    EXPECT_FLOAT_EQ(param(*processor, "hfGain").getValue(), 0.2f);
    EXPECT_TRUE(knob.feed(tick));
    EXPECT_FALSE(knob.feed(tick));
}
} // namespace
