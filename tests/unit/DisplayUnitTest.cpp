/*
 * Tests the display unit's logic and geometry without judging the drawn curve. Most tests build a
 * Rig, change parameters or bounds, and read back the unit's public state; those that need simple
 * values use a two-parameter unit instead of the default one. The curve tests follow a request
 * from the snapshot key through updateCurve to the delivered points. The layout tests give exact
 * rectangles, so a changed margin or cell width shows up there as a different number. The last
 * test counts how often the plate is redrawn.
 */
#include "DisplayFixture.h"
#include "ProbeTestPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using displaytest::Rig;
using qelmora::hw::DisplayKind;
using qelmora::hw::DisplayUnit;
using qelmora::hw::FaceControl;

// A unit of two parameters (0.5 by default) that shows the EQ curve, with no faceplate controls.
qelmora::hw::UnitSpec twoParameterUnit(std::shared_ptr<qmtest::ProbeLog> log)
{
    auto unit = qmtest::averageUnit(std::move(log), 2);
    unit.face.displays = {DisplayKind::eqCurve};
    return unit;
}

TEST(DisplayUnit, EqCurveOnlyGivesTheResponseChipsModeLineAndOneResponseProbe)
{
    Rig rig;
    // Read-only access is enough here: the test looks at what the constructor set up, before a
    // size, a tick or a request.
    const auto& u = *rig.displayUnit;
    ASSERT_EQ(u.getDisplays().size(), 1u);
    ASSERT_NE(u.getEqCurve(), nullptr);
    EXPECT_EQ(u.getDisplays()[0].get(), u.getEqCurve());

    const auto& traces = u.getTraces();
    ASSERT_EQ(traces.size(), 3u);
    const char* expected[][2] = {
        {"PRE", "tracePre"}, {"POST", "tracePost"}, {"CURVE", "traceCurve"}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(traces[i].label, expected[i][0]);
        // The key is also the view property under which the trace's on/off state is stored, so
        // renaming one here would lose a stored choice.
        EXPECT_EQ(traces[i].key, expected[i][1]);
    }
    EXPECT_EQ(u.getModeLine(), juce::String(juce::CharPointer_UTF8("RESPONSE \xc2\xb7 SPECTRUM")));

    auto* probe = dynamic_cast<qelmora::hw::ResponseProbe*>(u.getCurveProbe());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->getThreadName(), "hw response probe");
    EXPECT_FALSE(probe->isThreadRunning()) << "the thread starts on the first request";
    EXPECT_DOUBLE_EQ(probe->getSettleSeconds(), 0.3);
    EXPECT_TRUE(u.wantsSamples());
    // 30 for the header, 212 for the screen and 64 for the strip.
    EXPECT_FLOAT_EQ(u.preferredHeight(), 306.0f);
}

TEST(DisplayUnit, StripHoldsTheParametersWithoutFaceplateControls)
{
    Rig rig;
    const auto& u = *rig.displayUnit;
    const juce::StringArray off = DisplayUnit::paramsOffPanel(rig.processor, rig.layout);
    // The order is that of the strip: the loop below matches controls to parameters by index.
    EXPECT_EQ(off.joinIntoString(","), "hpf,lpf,filters,input,output");

    const auto& strip = u.getAdvanced();
    ASSERT_EQ(strip.size(), 5u);
    struct Expected
    {
        const char* id;
        const char* label;
        FaceControl::Mode mode;
        const char* keyText;
    } expected[] = {{"advanced.hpf", "HPF", FaceControl::Mode::panel, ""},
                    {"advanced.lpf", "LPF", FaceControl::Mode::panel, ""},
                    {"advanced.filters", "FILTERS", FaceControl::Mode::key, "IN"},
                    {"advanced.input", "INPUT", FaceControl::Mode::panel, ""},
                    {"advanced.output", "OUTPUT", FaceControl::Mode::panel, ""}};
    for (size_t i = 0; i < strip.size(); ++i)
    {
        const auto& c = *strip[i];
        EXPECT_EQ(c.spec.id, expected[i].id);
        EXPECT_EQ(c.spec.label, expected[i].label);
        EXPECT_EQ(c.mode, expected[i].mode) << c.spec.id;
        EXPECT_EQ(c.keyText, expected[i].keyText);
        EXPECT_TRUE(c.offPanel);
        EXPECT_FLOAT_EQ(c.pxScale, 1.0f);
        // The kind has to follow the mode: a panel control is a knob, a key is a lever. Of the
        // five, filters is the one that takes the second branch.
        EXPECT_EQ(c.spec.kind, c.mode == FaceControl::Mode::panel
                                   ? qelmora::hw::ControlSpec::knob
                                   : qelmora::hw::ControlSpec::lever);
    }
}

TEST(DisplayUnit, KindsNotDrawnGiveNoDisplayAndAnEmptyModeLine)
{
    Rig rig;
    // Neither number has a drawing behind it, so both are dropped instead of leaving an empty
    // cell.
    rig.makeUnit({static_cast<DisplayKind>(99), static_cast<DisplayKind>(13)});
    const auto& u = *rig.displayUnit;
    EXPECT_TRUE(u.getDisplays().empty());
    EXPECT_TRUE(u.getModeLine().isEmpty());
    EXPECT_TRUE(u.getTraces().empty());
    EXPECT_EQ(u.getCurveProbe(), nullptr);
    EXPECT_FALSE(u.wantsSamples());
    EXPECT_FLOAT_EQ(u.preferredHeight(), 30.0f + 64.0f) << "header and strip only";
    EXPECT_TRUE(rig.displayUnit->waitForCurve(10)) << "no probe: nothing to wait for";

    // makeUnit destroys the old unit, so the reference u must not be used from here on; the new
    // one is reached through the rig. The known kind has to survive between two unknown ones.
    rig.makeUnit(
        {static_cast<DisplayKind>(-1), DisplayKind::eqCurve, static_cast<DisplayKind>(13)});
    EXPECT_EQ(rig.displayUnit->getDisplays().size(), 1u);
}

TEST(DisplayUnit, SnapshotKeyText)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    Rig rig(twoParameterUnit(log));
    rig.processor.parameterTree.getParameter("p1")->setValueNotifyingHost(1.0f);
    // The key lists the normalised values to six decimals in parameter order, then a mark and the
    // rate: "-" when the unit is active, "B" when it is bypassed. Bypass and rate belong in it
    // because either one changes the answer.
    EXPECT_EQ(rig.displayUnit->snapshotKey(48000.0), "0.500000,1.000000,-48000");
    EXPECT_EQ(rig.displayUnit->snapshotKey(44100.0), "0.500000,1.000000,-44100");
    rig.processor.getBypassParameter()->setValueNotifyingHost(1.0f);
    EXPECT_EQ(rig.displayUnit->snapshotKey(96000.0), "0.500000,1.000000,B96000");
}

TEST(DisplayUnit, OneRequestPerChangedSnapshot)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    Rig rig(twoParameterUnit(log));
    auto& u = *rig.displayUnit;
    auto* p0 = rig.processor.parameterTree.getParameter("p0");

    // No key has been stored yet, so the first call differs from it whatever the parameters are.
    u.updateCurve(48000.0);
    EXPECT_EQ(u.curveRequests(), 1) << "the first tick always asks";
    u.updateCurve(48000.0);
    EXPECT_EQ(u.curveRequests(), 1);

    // Equal to six decimals: the same key, so no new request.
    const auto before = u.snapshotKey(48000.0);
    // 0.5000002 prints as 0.500000 and leaves the key alone, while 0.500002 further down changes
    // the last decimal and sends request 2.
    p0->setValueNotifyingHost(0.5000002f);
    EXPECT_EQ(u.snapshotKey(48000.0), before);
    u.updateCurve(48000.0);
    EXPECT_EQ(u.curveRequests(), 1);

    p0->setValueNotifyingHost(0.500002f);
    u.updateCurve(48000.0);
    EXPECT_EQ(u.curveRequests(), 2);

    u.updateCurve(44100.0);
    EXPECT_EQ(u.curveRequests(), 3) << "a host rate change asks again";
    u.updateCurve(44100.0);
    EXPECT_EQ(u.curveRequests(), 3);

    rig.processor.getBypassParameter()->setValueNotifyingHost(1.0f);
    u.updateCurve(44100.0);
    EXPECT_EQ(u.curveRequests(), 4);

    // Four requests were made in a row and the wait comes after the last, so the points below must
    // belong to the bypassed state. A bypassed unit passes the signal unchanged, which is 0 dB at
    // each of the 241 points.
    ASSERT_TRUE(u.waitForCurve(20000));
    ASSERT_EQ(u.getEqCurve()->curve.size(), 241u);
    for (const auto& [hz, db] : u.getEqCurve()->curve)
        EXPECT_EQ(db, 0.0f) << "the bypassed answer is the last one";
}

TEST(DisplayUnit, WaitForCurveDeliversTheUnitsResponse)
{
    Rig rig;
    rig.set("lmfGain", 10.0f);
    auto& u = *rig.displayUnit;
    // Setting a parameter does not fetch a curve by itself; waitForCurve has to do so, since
    // updateCurve has not been called.
    EXPECT_FALSE(u.hasCurve());
    ASSERT_TRUE(u.waitForCurve(20000));
    EXPECT_TRUE(u.hasCurve());
    const auto& curve = u.getEqCurve()->curve;
    ASSERT_EQ(curve.size(), 241u);

    // The bent gain of the unit's deviation table: +10 dB on the knob peaks a little below.
    auto peak = std::max_element(curve.begin(), curve.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_NEAR(peak->second, 9.98f, 0.05f);
    // The peak can only be found at one of the 241 measured frequencies, so 3 percent, about 15 Hz
    // here, allows for the distance to the nearest point.
    EXPECT_NEAR(peak->first, 496.5f, 496.5f * 0.03f);

    // Taken: a later tick with the same parameters sends nothing and keeps the curve.
    const int requests = u.curveRequests();
    u.updateCurve(44100.0);
    EXPECT_EQ(u.curveRequests(), requests);
    EXPECT_TRUE(u.hasCurve());
}

TEST(DisplayUnit, ToggleTraceOfAnUnsetKeyStoresFalse)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    EXPECT_TRUE(rig.processor.getViewProperty("tracePost", juce::var()).isVoid());
    // An unset key counts as on, so the first toggle has to store false. Had it counted as off,
    // the first click on a visible trace would have changed nothing on screen.
    u.toggleTrace("tracePost");
    EXPECT_EQ(rig.processor.getViewProperty("tracePost", juce::var()), juce::var(false));
    EXPECT_FALSE(u.getEqCurve()->traceOn("tracePost"));
    u.toggleTrace("tracePost");
    EXPECT_TRUE(u.getEqCurve()->traceOn("tracePost"));
}

TEST(DisplayUnit, ClickOnAChipTogglesItsTrace)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    // Chips get their rectangles from the layout, so the bounds must be set before one is read.
    u.setBounds(0, 0, 1200, 306);
    const auto chip = u.getTraces()[1].chip;
    ASSERT_FALSE(chip.isEmpty());

    auto click = [&](juce::Point<float> at)
    {
        // The event is built by hand and passed straight to mouseDown, so the test needs no
        // window. The same point serves as current position and as mouse-down position.
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &u, &u, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false);
        u.mouseDown(e);
    };
    click(chip.getTopLeft()); // left and top edges belong to the chip
    EXPECT_EQ(rig.processor.getViewProperty("tracePost", true), juce::var(false));
    EXPECT_EQ(rig.processor.getViewProperty("tracePre", true), juce::var(true));
    // Still false: a click on the far corner must not toggle. With half-open edges, a point shared
    // by two touching areas belongs to one of them.
    click(chip.getBottomRight()); // right and bottom do not
    EXPECT_EQ(rig.processor.getViewProperty("tracePost", true), juce::var(false));
    click(chip.getCentre());
    EXPECT_EQ(rig.processor.getViewProperty("tracePost", true), juce::var(true));
}

TEST(DisplayUnit, SetFinishDesaturatesThePlateAndPicksTheInk)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    // The expected values mix 35 percent of the colour with 65 percent of its luminance grey. The
    // grey is 0.2126 + 0.7152 * 0.8 + 0.0722 * 0.2 = 0.7992, so red becomes 0.35 + 0.5195 =
    // 0.8695. The given alpha of 0.5 is dropped and the plate is opaque. The tolerance is about
    // one 8-bit step.
    u.setFinish(juce::Colour::fromFloatRGBA(1.0f, 0.8f, 0.2f, 0.5f));
    const auto f = u.getFinish();
    EXPECT_NEAR(f.getFloatRed(), 0.8695f, 0.004f);
    EXPECT_NEAR(f.getFloatGreen(), 0.7995f, 0.004f);
    EXPECT_NEAR(f.getFloatBlue(), 0.5895f, 0.004f);
    EXPECT_EQ(f.getAlpha(), 255);
    for (const auto& c : u.getAdvanced())
        EXPECT_EQ(c->ink, juce::Colours::black) << c->spec.id;

    // A dark plate flips the ink to white, on controls that were black a moment ago, so the ink
    // must be chosen anew at each call.
    u.setFinish(juce::Colour(0xff202428u));
    for (const auto& c : u.getAdvanced())
        EXPECT_EQ(c->ink, juce::Colours::white) << c->spec.id;
}

struct ExpandCase
{
    const char* name;
    const char* text;
    const char* expected;
};

// GoogleTest prints the parameter with this operator, so a failing case is shown by its name.
std::ostream& operator<<(std::ostream& os, const ExpandCase& c)
{
    return os << c.name;
}

class ExpandModeLine : public testing::TestWithParam<ExpandCase>
{
};

TEST_P(ExpandModeLine, ExpandsFields)
{
    Rig rig;
    // With filters at the top of its range a choice list gives its last piece.
    rig.set("filters", 1.0f);
    rig.set("hfGain", 3.5f);
    EXPECT_EQ(qelmora::hw::expandModeLine(rig.processor, GetParam().text), GetParam().expected);
}

// A choice follows the parameter's position in its range, not its plain value: at the top, A|B|C
// gives C, although the value is 1. A single piece is used as it stands, and an unknown id expands
// to nothing. A brace without its partner is copied as text, so a faulty mode line stays readable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandModeLine,
    testing::Values(ExpandCase{"Empty", "", ""}, ExpandCase{"Plain", "FLAT", "FLAT"},
                    ExpandCase{"Choice", "FILTERS {filters|OUT|IN}", "FILTERS IN"},
                    ExpandCase{"TrimmedId", "{ filters |OUT|IN}!", "IN!"},
                    ExpandCase{"ValueText", "HF {hfGain}", "HF 3.5 dB"},
                    ExpandCase{"UnknownId", "a{nothing|x|y}b", "ab"},
                    ExpandCase{"SinglePiece", "{filters|ON}", "ON"},
                    ExpandCase{"EmptyPieces", "[{filters||}]", "[]"},
                    ExpandCase{"ThreeChoicesAtTop", "{filters|A|B|C}", "C"},
                    ExpandCase{"Unclosed", "x {filters", "x {filters"},
                    ExpandCase{"CloseBeforeOpen", "} {filters|A|B}", "} B"},
                    ExpandCase{"Two", "{filters|o|i}{filters|o|i}", "ii"}));

//==================================================================================================
// Layout

TEST(DisplayUnitLayout, StackedAtTheBaseWidth)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 1200, juce::roundToInt(u.preferredHeight()));
    // The display sits inside this screen with 14 px left and right and 8 px above and below: 54 +
    // 14 = 68, 1092 - 28 = 1064, 212 - 16 = 196.
    EXPECT_EQ(u.screenArea(), juce::Rectangle<float>(54, 30, 1092, 212));
    EXPECT_EQ(u.getDisplays()[0]->getBounds(), juce::Rectangle<int>(68, 38, 1064, 196));
    EXPECT_EQ(u.stripArea(), juce::Rectangle<float>(54, 242, 1092, 64));
    EXPECT_TRUE(u.getDividers().empty());

    // Cells of 112 px, an extra 18 px before the second group.
    const auto& strip = u.getAdvanced();
    // 118, 230 and 342 are 112 apart; the fourth is 342 + 112 + 18 = 472, and the fifth is 112
    // further on.
    const float centres[] = {118, 230, 342, 472, 584};
    for (size_t i = 0; i < strip.size(); ++i)
        EXPECT_NEAR(strip[i]->getBounds().toFloat().getCentreX(), centres[i], 0.5f)
            << strip[i]->spec.id;
    EXPECT_EQ(strip[0]->getBounds(), juce::Rectangle<int>(103, 257, 30, 30))
        << "a knob of radius 15";
    EXPECT_EQ(strip[2]->getBounds(), juce::Rectangle<int>(316, 269, 52, 18)) << "a key";

    // Chips in order, the last ending 18 px left of the right ear.
    const auto& traces = u.getTraces();
    EXPECT_FLOAT_EQ(traces.back().chip.getRight(), 1200.0f - 40.0f - 18.0f);
    EXPECT_FLOAT_EQ(traces.back().chip.getY(), 6.0f);
    // Neighbouring chips stay 10 px apart, so their positions are fixed from the right end
    // backwards.
    for (size_t i = 1; i < traces.size(); ++i)
        EXPECT_FLOAT_EQ(traces[i].chip.getX() - 10.0f, traces[i - 1].chip.getRight());
}

TEST(DisplayUnitLayout, SideBySideTooLowLeavesNoScreen)
{
    Rig rig;
    auto& u = *rig.displayUnit;
    // Must be set before setBounds, which does the layout.
    u.sideBySide = true;
    u.setBounds(0, 0, 600, 120);
    // The height left is 120 - 40 - 30 - 64 = -14, which has to be held at 0. The strip keeps its
    // full 64 px and moves up to the screen's top edge.
    EXPECT_EQ(u.screenArea(), juce::Rectangle<float>(30, 40, 540, 0));
    EXPECT_EQ(u.getDisplays()[0]->getHeight(), 0);
    EXPECT_EQ(u.stripArea(), juce::Rectangle<float>(30, 40, 540, 64));

    u.setBounds(0, 0, 600, 700);
    EXPECT_EQ(u.screenArea(), juce::Rectangle<float>(30, 40, 540, 700 - 40 - 30 - 64));
    EXPECT_EQ(u.getDisplays()[0]->getBounds(),
              juce::Rectangle<int>(44, 48, 512, 700 - 40 - 30 - 64 - 16));
    // In this arrangement the chips end at the screen's right edge, 30 + 540 = 570.
    EXPECT_FLOAT_EQ(u.getTraces().back().chip.getRight(), 570.0f);
    EXPECT_FLOAT_EQ(u.getTraces().back().chip.getY(), 16.0f);
}

} // namespace

namespace
{

TEST(DisplayUnitLayout, FlexibleDisplaysShareWhatFixedOnesLeave)
{
    std::vector<float> dividers;
    const auto cells =
        DisplayUnit::layoutRow({10.0f, 5.0f, 800.0f, 100.0f}, {0.0f, 200.0f, 0.0f}, dividers);
    // A width of 0 marks a flexible display. Two gaps of 22 px come off first, and each divider
    // lies in the middle of its gap, 11 px past the cell before it. The last cell ends at 532 +
    // 278 = 810, the row's right edge.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], juce::Rectangle<int>(10, 5, 278, 100)); // (800 - 200 - 44) / 2
    EXPECT_EQ(cells[1], juce::Rectangle<int>(310, 5, 200, 100));
    EXPECT_EQ(cells[2], juce::Rectangle<int>(532, 5, 278, 100));
    ASSERT_EQ(dividers.size(), 2u);
    EXPECT_FLOAT_EQ(dividers[0], 10.0f + 278.0f + 11.0f);
    EXPECT_FLOAT_EQ(dividers[1], 310.0f + 200.0f + 11.0f);

    // Too little room: fixed widths are cut to what is left, nothing is negative.
    const auto tight =
        DisplayUnit::layoutRow({0.0f, 0.0f, 150.0f, 50.0f}, {120.0f, 120.0f, 0.0f}, dividers);
    // The first cell takes 120 and the gap 22, which leaves 150 - 142 = 8 for the second. The
    // third gets no width, and its left edge must stay within the row too, or the check on
    // getRight would fail.
    EXPECT_EQ(tight[0].getWidth(), 120);
    EXPECT_EQ(tight[1].getWidth(), 8);
    EXPECT_EQ(tight[2].getWidth(), 0);
    for (const auto& c : tight)
        EXPECT_LE(c.getRight(), 150);

    EXPECT_TRUE(DisplayUnit::layoutRow({0.0f, 0.0f, 100.0f, 10.0f}, {}, dividers).empty());
    // The vector still held the dividers of the call before, so an empty row must clear it.
    EXPECT_TRUE(dividers.empty());
}

// With neither a display nor a strip control, header and strip take no space either. A caller may
// still give the unit bounds, and then it has to fill them with its plate.
TEST(DisplayUnit, NothingToShowHasNoHeightAndPaintsItsPlate)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    auto unit = qmtest::averageUnit(log, 0);
    Rig rig(std::move(unit));
    auto& u = *rig.displayUnit;
    EXPECT_FLOAT_EQ(u.preferredHeight(), 0.0f);
    EXPECT_TRUE(u.getAdvanced().empty());
    u.setBounds(0, 0, 400, 60);
    EXPECT_TRUE(u.screenArea().isEmpty());
    EXPECT_TRUE(u.stripArea().isEmpty());
    const auto image = u.createComponentSnapshot(u.getLocalBounds(), true, 1.0f);
    const auto plate = image.getPixelAt(200, 30);
    EXPECT_GT(plate.getBrightness(), 0.5f) << "the plate in the panel colour";
}

} // namespace

namespace
{
// The plate under the displays is drawn once per size, pixel scale and finish: repaints, a tick
// that moves a strip value and a trace switched off copy it; a new finish or size draws it anew.
TEST(DisplayUnitPlate, IsDrawnOncePerSizeScaleAndFinish)
{
    displaytest::Rig rig;
    auto& u = *rig.displayUnit;
    u.setBounds(0, 0, 900, 420);
    // Twice the unit's 900 x 420, so the same image also holds the paint at scale 2.
    juce::Image image(juce::Image::ARGB, 1800, 840, true);
    const auto paint = [&](float scale)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        u.paintEntireComponent(g, false);
    };
    paint(1.0f);
    paint(1.0f);
    rig.set("input", 6.0f);
    // An empty feed acts as a tick: the strip picks up the new input value without any samples
    // being passed.
    u.feed({});
    u.toggleTrace("tracePre");
    paint(1.0f);
    EXPECT_EQ(u.getPlate().builds(), 1);

    // builds() counts up over the unit's life, so each change below must add exactly one: scale,
    // then finish, then size.
    paint(2.0f);
    EXPECT_EQ(u.getPlate().builds(), 2);
    u.setFinish(juce::Colour(0xff8a6d3bu));
    paint(2.0f);
    EXPECT_EQ(u.getPlate().builds(), 3);
    u.setBounds(0, 0, 880, 420);
    paint(2.0f);
    EXPECT_EQ(u.getPlate().builds(), 4);
}
} // namespace
