/*
 * Mouse input sent through the window's peer drives real faceplate controls, and the tests check
 * what comes out: parameter values, view properties, host gestures, undo steps and learn requests.
 * GoogleTest builds a new fixture for each test, so processor, window and history start fresh. A
 * test usually sets a starting value, adds a control, attaches a GestureCounter, acts, then reads
 * the results; starting values go in before the counter, which would otherwise record them as
 * changes outside a gesture. Wheel gestures end by a timer, so those tests either call the timer
 * callback themselves or pump messages until it has run.
 */
#include "tests/unit/FaceControlFixture.h"

#include <functional>

namespace
{
using namespace facetest;
using juce::ModifierKeys;

constexpr auto shift = ModifierKeys::shiftModifier;

// Shared ground for the plain tests and, through the derived classes below, for the parameterised
// ones, which add only their case type.
class FaceControlInput : public testing::Test
{
protected:
    // Declared before the window because members are destroyed in reverse order: the controls hold
    // on to the processor and may still end a gesture on its parameters while they go.
    std::unique_ptr<Processor> processor = makeProcessor();
    ControlWindow ui;
    // A reference into the processor's own parameter, valid as long as the fixture. Its default is
    // 0.5 normalised, which the cases that start from the default rely on.
    juce::RangedAudioParameter& gain = param(*processor, "hfGain");

    size_t undoSteps() { return processor->undoHistory.copyStacks().undo.size(); }

    // Drags a knob from its centre upwards by `pixels` in steps of at most 10 pixels.
    void dragUp(FaceControl& c, float pixels, ModifierKeys mods = {})
    {
        // The centre is a point the knob's round hit area accepts, so the press reaches the knob.
        // With 31.25 pixels the loop sends drags at 10, 20, 30 and 31.25.
        const auto from = ControlWindow::centreOf(c);
        ui.press(c, from, mods);
        for (float done = 0.0f; done < pixels;)
        {
            // Capping at the requested distance makes the last drag land exactly on it, so the
            // release at the same point adds no further motion.
            done = std::min(pixels, done + 10.0f);
            ui.dragTo(c, from.translated(0.0f, -done), mods);
        }
        ui.release(c, from.translated(0.0f, -pixels), mods);
    }
};

//==================================================================================================
// Drag travel: full travel is max(2 x pxScale, 0.25) x 250 pixels, ten times that with Shift.

struct TravelCase
{
    // The last field is the distance in component pixels that takes the value from 0 to 1 at this
    // scale, worked out by hand from the rule above rather than by the control's own code.
    float pxScale;
    bool fine;
    float fullTravel;
};

class FaceControlTravel : public FaceControlInput, public testing::WithParamInterface<TravelCase>
{
};

// Two drags of half the distance each must add up to the whole range. This also shows that a
// second drag carries on from the value the first one left.
TEST_P(FaceControlTravel, MovesFullTravelOverItsDistance)
{
    const auto c = GetParam();
    // Starting at the bottom leaves room for the whole travel; from the default the second drag
    // would run into the upper limit and prove nothing.
    gain.setValueNotifyingHost(0.0f);
    auto& knob = ui.add(*processor, knobSpec(), c.pxScale);
    const ModifierKeys mods = c.fine ? ModifierKeys(shift) : ModifierKeys();

    dragUp(knob, c.fullTravel / 2.0f, mods);
    EXPECT_NEAR(gain.getValue(), 0.5f, 1e-4f);
    dragUp(knob, c.fullTravel / 2.0f, mods);
    EXPECT_NEAR(gain.getValue(), 1.0f, 1e-4f);
}

// For the floor case 2 x 0.1 is 0.2, below 0.25, so 0.25 x 250 gives 62.5 pixels. The last case is
// the first one's 250 pixels times ten for Shift.
INSTANTIATE_TEST_SUITE_P(Scales, FaceControlTravel,
                         testing::Values(TravelCase{0.5f, false, 250.0f},
                                         TravelCase{0.1f, false, 62.5f}, // the floor
                                         TravelCase{1.0f, false, 500.0f},
                                         TravelCase{0.5f, true, 2500.0f}));

TEST_F(FaceControlInput, SidewaysMotionCountsAQuarter)
{
    gain.setValueNotifyingHost(0.0f);
    auto& knob = ui.add(*processor, knobSpec());
    const auto from = ControlWindow::centreOf(knob);
    ui.press(knob, from);
    ui.dragTo(knob, from.translated(100.0f, 0.0f));
    ui.release(knob, from.translated(100.0f, 0.0f));
    EXPECT_NEAR(gain.getValue(), 0.1f, 1e-4f); // as 25 pixels up of 250
}

// Each motion must be scaled by the modifier held during it and added to the value so far. Scaling
// the whole distance from the press would give 120 / 2500 = 0.048 on pressing Shift and 160 / 250
// = 0.64 on letting go.
TEST_F(FaceControlInput, ShiftPressedAndReleasedMidDragContinuesWithoutAJump)
{
    gain.setValueNotifyingHost(0.0f);
    auto& knob = ui.add(*processor, knobSpec());
    const auto from = ControlWindow::centreOf(knob);
    ui.press(knob, from);
    ui.dragTo(knob, from.translated(0.0f, -100.0f));
    EXPECT_NEAR(gain.getValue(), 0.4f, 1e-4f);

    // Each further 20 pixels: 0.008 while Shift is held, 0.08 after.
    ui.dragTo(knob, from.translated(0.0f, -120.0f), shift);
    EXPECT_NEAR(gain.getValue(), 0.408f, 1e-4f);
    ui.dragTo(knob, from.translated(0.0f, -140.0f), shift);
    EXPECT_NEAR(gain.getValue(), 0.416f, 1e-4f);
    ui.dragTo(knob, from.translated(0.0f, -160.0f));
    EXPECT_NEAR(gain.getValue(), 0.496f, 1e-4f);
    ui.release(knob, from.translated(0.0f, -160.0f));
}

TEST_F(FaceControlInput, AnInvertedKnobMovesTheValueDown)
{
    auto spec = knobSpec();
    spec.invert = true;
    // Upward motion lowers this knob, so it starts at the top: 125 of 250 pixels take 1.0 down to
    // 0.5.
    gain.setValueNotifyingHost(1.0f);
    auto& knob = ui.add(*processor, spec);
    dragUp(knob, 125.0f);
    EXPECT_NEAR(gain.getValue(), 0.5f, 1e-4f);
}

//==================================================================================================
// Gestures and undo steps

// The grouping time is the control's timer, fired here by the test rather than by the clock:
// no message runs while it is set, so a slow machine cannot end a run between two steps.
TEST_F(FaceControlInput, WheelStepsWithinTheGroupingTimeAreOneGestureAndALaterStepStartsAnother)
{
    auto& knob = ui.add(*processor, knobSpec());
    GestureCounter host(gain);
    const float start = gain.getValue();

    ui.wheel(knob, 0.25f);
    EXPECT_NEAR(gain.getValue(), start + 0.03f, 1e-5f);
    // Asserted rather than expected, because the rest of the test stands in for this timer and
    // means nothing if it is not running.
    ASSERT_TRUE(knob.isTimerRunning());
    EXPECT_EQ(knob.getTimerInterval(), FaceControl::wheelGestureMs);
    ui.wheel(knob, 0.25f); // within the grouping time: the timer has not fired
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 0);
    ASSERT_TRUE(knob.isTimerRunning());
    EXPECT_EQ(knob.getTimerInterval(), FaceControl::wheelGestureMs);

    // Called directly, the callback has to close the gesture and also stop the timer, or it would
    // keep firing with nothing open.
    knob.timerCallback(); // the grouping time ran out
    EXPECT_EQ(host.ends, 1);
    EXPECT_FALSE(knob.isTimerRunning());
    EXPECT_FALSE(knob.gestureOpen());
    // A wheel delta of 0.25 moves the value by 0.03, and with Shift by 0.005. Two steps up and one
    // fine step down therefore leave start + 0.055.
    ui.wheel(knob, -0.25f, shift);
    EXPECT_NEAR(gain.getValue(), start + 0.06f - 0.005f, 1e-5f);
    EXPECT_EQ(host.begins, 2);
    // The third step has opened a second gesture that is still waiting for its timer, so begins is
    // one ahead of ends until the next callback.
    EXPECT_EQ(host.ends, 1);
    knob.timerCallback();
    EXPECT_EQ(host.ends, 2);
    EXPECT_EQ(host.maxDepth, 1);
    EXPECT_EQ(host.changesOutside, 0);
    EXPECT_EQ(undoSteps(), 2u);
}

// The drag arrives while the wheel's gesture is still open. That gesture has to end before the
// drag begins its own, which keeps the nesting depth at 1 and gives two separate undo steps.
TEST_F(FaceControlInput, ADragRightAfterAWheelStepClosesTheWheelGestureFirst)
{
    auto& knob = ui.add(*processor, knobSpec());
    GestureCounter host(gain);
    ui.wheel(knob, 0.25f);
    dragUp(knob, 20.0f);

    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
    EXPECT_EQ(host.maxDepth, 1); // never one inside the other
    EXPECT_FALSE(knob.gestureOpen());
    qmtest::pumpMessages(700); // the wheel's timer finds nothing left to close
    EXPECT_EQ(host.ends, 2);
    EXPECT_EQ(undoSteps(), 2u);
}

// A host that saw a gesture begin must also see it end, even if the control vanishes with the
// button down. The counter listens to the parameter, which outlives the control; the knob
// reference is dangling after destroy() and must not be used again.
TEST_F(FaceControlInput, AControlDestroyedMidDragEndsItsGesture)
{
    auto& knob = ui.add(*processor, knobSpec());
    GestureCounter host(gain);
    const auto from = ControlWindow::centreOf(knob);
    ui.press(knob, from);
    ui.dragTo(knob, from.translated(0.0f, -30.0f));
    ASSERT_EQ(host.depth, 1);
    ui.destroy(knob);
    EXPECT_EQ(host.depth, 0);
    EXPECT_EQ(host.ends, 1);
}

// Here the open gesture belongs to the wheel and its timer is pending, so destruction has to end
// the one and cancel the other.
TEST_F(FaceControlInput, AControlDestroyedMidWheelRunEndsItsGesture)
{
    auto& knob = ui.add(*processor, knobSpec());
    GestureCounter host(gain);
    ui.wheel(knob, 0.25f);
    ASSERT_EQ(host.depth, 1);
    ui.destroy(knob);
    EXPECT_EQ(host.depth, 0);
    qmtest::pumpMessages(700); // no timer left to end it twice
    EXPECT_EQ(host.ends, 1);
}

// Every change made through a control is one undo step and, for the host, one gesture that
// holds all its value changes.
struct ChangeCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    std::function<ControlSpec()> spec;
    // Must name the parameter the spec binds, since the counter and the value checks look at this
    // one.
    const char* param;
    float initial; // the parameter's normalised value before; negative: its default
    std::function<void(ControlWindow&, FaceControl&)> act;
    float expected; // the parameter's normalised value after the change
};

class FaceControlChange : public FaceControlInput, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(FaceControlChange, IsOneUndoStepAndOneHostGesture)
{
    const auto& c = GetParam();
    auto& prm = param(*processor, c.param);
    // Set before the counter is attached, and not itself expected in the undo history: the single
    // step counted below has to come from the action alone.
    if (c.initial >= 0.0f)
        prm.setValueNotifyingHost(c.initial);
    const float before = prm.getValue();
    auto& control = ui.add(*processor, c.spec());
    GestureCounter host(prm);

    c.act(ui, control);

    EXPECT_NEAR(prm.getValue(), c.expected, 1e-4f);
    EXPECT_EQ(host.gesturesWithChanges, 1);
    EXPECT_EQ(host.changesOutside, 0);
    // The number of gestures is left open, because an action such as a double-click presses twice.
    // They only have to balance, with exactly one of them carrying changes.
    EXPECT_EQ(host.begins, host.ends);
    EXPECT_EQ(host.maxDepth, 1);
    EXPECT_EQ(undoSteps(), 1u);
    processor->undoHistory.undo();
    // Compared exactly, without a tolerance: undo has to bring back the stored value itself.
    EXPECT_EQ(prm.getValue(), before);
}

ControlSpec lever()
{
    return switchSpec(ControlSpec::lever, "hfBell");
}
// The spec keeps its two default positions although "mode" has eight choices. The expected step of
// 1/7 shows that the bound parameter decides the count.
ControlSpec selector()
{
    return switchSpec(ControlSpec::selector, "mode");
}
ControlSpec keySpec()
{
    return switchSpec(ControlSpec::toggle, "filters");
}
// A lever with a lit value acts as a button for that one value: a click selects choice 3 of 0 to
// 7, which is 3/7 normalised.
ControlSpec litButton()
{
    auto s = switchSpec(ControlSpec::lever, "mode");
    s.litValue = 3.0f / 7.0f;
    return s;
}

// Switch boxes are 30 x 15 pixels at the default scale, so the halves meet at x = 15 and both
// points lie at mid-height.
const juce::Point<float> leftHalf{10.0f, 7.0f}, rightHalf{25.0f, 7.0f};

INSTANTIATE_TEST_SUITE_P(
    Controls, FaceControlChange,
    testing::Values(
        ChangeCase{"KnobDrag", [] { return knobSpec(); }, "hfGain", -1.0f,
                   [](ControlWindow& w, FaceControl& k)
                   {
                       const auto at = ControlWindow::centreOf(k);
                       w.press(k, at);
                       // Five drags of 5 pixels make 25 of 250, or 0.1 above the default 0.5.
                       // Several value changes must still fall into one gesture.
                       for (int i = 1; i <= 5; ++i)
                           w.dragTo(k, at.translated(0.0f, -5.0f * static_cast<float>(i)));
                       w.release(k, at.translated(0.0f, -25.0f));
                   },
                   0.6f},
        ChangeCase{"KnobWheelRun", [] { return knobSpec(); }, "hfGain", -1.0f,
                   [](ControlWindow& w, FaceControl& k)
                   {
                       w.wheel(k, 0.25f);
                       w.wheel(k, 0.25f);
                       w.wheel(k, 0.25f);
                       // The run ends only when its timer fires, so messages are pumped here. The
                       // loop after it gives a slow machine up to 100 further rounds before the
                       // checks on balanced gestures and undo steps.
                       qmtest::pumpMessages(700);
                       for (int i = 0; i < 100 && k.gestureOpen(); ++i)
                           qmtest::pumpMessages(10);
                   },
                   0.59f},
        ChangeCase{"KnobDoubleClickToDefault", [] { return knobSpec("hmfQ"); }, "hmfQ", 0.9f,
                   [](ControlWindow& w, FaceControl& k)
                   { w.doubleClick(k, ControlWindow::centreOf(k)); },
                   0.5f},
        ChangeCase{"LeverFlip", lever, "hfBell", -1.0f,
                   [](ControlWindow& w, FaceControl& c) { w.click(c, leftHalf); }, 1.0f},
        ChangeCase{"SelectorStepUp", selector, "mode", -1.0f,
                   [](ControlWindow& w, FaceControl& c) { w.click(c, rightHalf); }, 1.0f / 7.0f},
        ChangeCase{"LitValueButton", litButton, "mode", -1.0f,
                   [](ControlWindow& w, FaceControl& c) { w.click(c, leftHalf); }, 3.0f / 7.0f},
        ChangeCase{"StripKey", keySpec, "filters", -1.0f,
                   [](ControlWindow& w, FaceControl& c)
                   {
                       // The mode is set on the finished control, after it was added and before
                       // the click that depends on it.
                       c.mode = FaceControl::Mode::key;
                       w.click(c, leftHalf);
                   },
                   1.0f},
        ChangeCase{"StripSegments",
                   []
                   {
                       auto s = selector();
                       s.labels = {"A", "B", "C", "D", "E", "F", "G", "H"};
                       return s;
                   },
                   "mode", -1.0f,
                   [](ControlWindow& w, FaceControl& c)
                   {
                       // Eight labels share 30 pixels at 3.75 each, and 27 / 3.75 is 7.2, so the
                       // click falls in index 7, the top value.
                       c.mode = FaceControl::Mode::segments;
                       w.click(c, {27.0f, 7.0f}); // the eighth of 30 pixels
                   },
                   1.0f}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(FaceControlInput, AnOverrideClickSetsTheValueAndClearsTheOverrideAsOneUndoStep)
{
    auto spec = litButton();
    spec.overrideParam = "auto";
    auto& automatic = param(*processor, "auto");
    auto& mode = param(*processor, "mode");
    // Turned on while "mode" is still 0, so the value does not match the lit value and only the
    // override can light the button.
    automatic.setValueNotifyingHost(1.0f);
    auto& button = ui.add(*processor, spec);
    EXPECT_TRUE(button.isLit()); // the override alone lights it
    GestureCounter modeHost(mode), autoHost(automatic);

    ui.click(button, leftHalf);
    EXPECT_NEAR(mode.getValue(), 3.0f / 7.0f, 1e-6f);
    EXPECT_EQ(automatic.getValue(), 0.0f);
    EXPECT_EQ(modeHost.gesturesWithChanges, 1);
    EXPECT_EQ(autoHost.gesturesWithChanges, 1);
    EXPECT_EQ(undoSteps(), 1u);

    // A single undo has to restore both parameters, since one click changed both.
    processor->undoHistory.undo();
    EXPECT_EQ(mode.getValue(), 0.0f);
    EXPECT_EQ(automatic.getValue(), 1.0f);

    // Shift sets only the override.
    processor->undoHistory.clear();
    // Undo has just turned the override back on; it is cleared so that the Shift click has
    // something to change.
    automatic.setValueNotifyingHost(0.0f);
    ui.click(button, leftHalf, shift);
    EXPECT_EQ(automatic.getValue(), 1.0f);
    EXPECT_EQ(mode.getValue(), 0.0f);
    EXPECT_EQ(undoSteps(), 1u);
}

//==================================================================================================
// Switch clicks

struct StepCase
{
    int from;
    juce::Point<float> at;
    int to;
};

class FaceControlSelector : public FaceControlInput, public testing::WithParamInterface<StepCase>
{
};

// The "view:" prefix binds the switch to a view property of the processor instead of a parameter,
// so the index is stored and read back as it is.
TEST_P(FaceControlSelector, StepsTowardsTheSideClicked)
{
    const auto& c = GetParam();
    auto spec = switchSpec(ControlSpec::selector, "view:band", 5);
    processor->setViewProperty("band", c.from);
    auto& sel = ui.add(*processor, spec);
    ui.click(sel, c.at);
    EXPECT_EQ(static_cast<int>(processor->getViewProperty("band", -1)), c.to);
}

// The ends hold and do not wrap: a right click at 4 stays at 4, and a left click at 0 stays at 0.
INSTANTIATE_TEST_SUITE_P(Clicks, FaceControlSelector,
                         testing::Values(StepCase{2, rightHalf, 3}, StepCase{2, leftHalf, 1},
                                         StepCase{4, rightHalf, 4}, StepCase{0, leftHalf, 0},
                                         StepCase{4, leftHalf, 3}));

TEST_F(FaceControlInput, AViewSelectorShowsItsDefaultUntilClickedThenStoresTheNextIndex)
{
    auto spec = switchSpec(ControlSpec::selector, "view:traceMode", 3);
    spec.defaultPos = 1;
    auto& sel = ui.add(*processor, spec);
    // position() is the index over the last index: 1 of 0 to 2 reads 0.5, and index 2 reads 1.0.
    EXPECT_EQ(sel.position(), 0.5f);
    EXPECT_TRUE(sel.isInteractive());
    ui.click(sel, rightHalf);
    EXPECT_EQ(static_cast<int>(processor->getViewProperty("traceMode", -1)), 2);
    EXPECT_EQ(sel.position(), 1.0f);
}

// Unlike a selector, which would stay at its end on a second right click, a two-position lever
// goes back.
TEST_F(FaceControlInput, ATwoPositionLeverFlipsOnAnyClick)
{
    auto& bell = param(*processor, "hfBell");
    auto& lev = ui.add(*processor, lever());
    ui.click(lev, rightHalf);
    EXPECT_EQ(bell.getValue(), 1.0f);
    ui.click(lev, rightHalf);
    EXPECT_EQ(bell.getValue(), 0.0f);
    ui.click(lev, leftHalf);
    EXPECT_EQ(bell.getValue(), 1.0f);
}

TEST_F(FaceControlInput, ABitMaskSwitchSetsAndClearsOnlyItsBits)
{
    auto spec = switchSpec(ControlSpec::toggle, "mode");
    spec.bitMask = 2;
    auto& mode = param(*processor, "mode");
    // 5 is binary 101, so the bit of value 2 is off. Setting it gives 111, which is 7, and
    // clearing it gives 5 again; the other two bits must survive both clicks.
    mode.setValueNotifyingHost(5.0f / 7.0f);
    auto& bit = ui.add(*processor, spec);
    EXPECT_EQ(bit.numPositions(), 2);
    EXPECT_EQ(bit.position(), 0.0f);

    ui.click(bit, leftHalf);
    EXPECT_NEAR(mode.getValue() * 7.0f, 7.0f, 1e-4f);
    EXPECT_EQ(bit.position(), 1.0f);
    ui.click(bit, leftHalf);
    EXPECT_NEAR(mode.getValue() * 7.0f, 5.0f, 1e-4f);
    EXPECT_EQ(bit.position(), 0.0f);
}

//==================================================================================================
// Learn mode and the learn menu

TEST_F(FaceControlInput, InLearnModeAClickChoosesTheControlAndChangesNothing)
{
    ui.host.learnMode = true;
    auto& knob = ui.add(*processor, knobSpec());
    auto& lev = ui.add(*processor, lever());
    // add() puts each control at the same place, so the lever is moved aside or it would cover the
    // knob.
    lev.setTopLeftPosition(100, 20);
    GestureCounter host(gain);
    const float before = gain.getValue();

    dragUp(knob, 50.0f);
    ui.wheel(knob, 0.25f);
    ui.doubleClick(knob, ControlWindow::centreOf(knob));
    ui.click(lev, leftHalf);

    EXPECT_EQ(gain.getValue(), before);
    EXPECT_EQ(param(*processor, "hfBell").getValue(), 0.0f);
    EXPECT_EQ(host.begins, 0);
    // The drag counts as one click, the wheel as none and the double-click as two, followed by the
    // lever's one.
    EXPECT_EQ(ui.host.learnClicks, juce::StringArray({"knob", "knob", "knob", "switch"}));
    EXPECT_EQ(undoSteps(), 0u);
}

// A view property cannot be learned, and learn mode must not let the click through to change it
// either.
TEST_F(FaceControlInput, InLearnModeAnUnboundControlDoesNothingAtAll)
{
    ui.host.learnMode = true;
    auto& sel = ui.add(*processor, switchSpec(ControlSpec::selector, "view:band", 3));
    ui.click(sel, rightHalf);
    EXPECT_TRUE(ui.host.learnClicks.isEmpty());
    EXPECT_TRUE(processor->getViewProperty("band", {}).isVoid());
}

TEST_F(FaceControlInput, ARightClickAsksForTheLearnMenuOnlyForAParameter)
{
    auto& knob = ui.add(*processor, knobSpec());
    auto& view = ui.add(*processor, switchSpec(ControlSpec::selector, "view:band", 3));
    view.setTopLeftPosition(100, 20);
    const float before = gain.getValue();

    ui.click(knob, ControlWindow::centreOf(knob), ModifierKeys::rightButtonModifier);
    ui.click(view, rightHalf, ModifierKeys::rightButtonModifier);
    // Ctrl with the left button asks for the menu just as the right button does, hence two entries
    // for the knob and none for the view switch.
    ui.click(knob, ControlWindow::centreOf(knob), ModifierKeys::ctrlModifier);

    EXPECT_EQ(ui.host.learnMenus, juce::StringArray({"knob", "knob"}));
    EXPECT_EQ(gain.getValue(), before);
    EXPECT_TRUE(processor->getViewProperty("band", {}).isVoid());
}

//==================================================================================================
// Hit areas

TEST_F(FaceControlInput, AKnobIsHitWithinItsRadiusOnly)
{
    gain.setValueNotifyingHost(0.0f);
    auto& knob = ui.add(*processor, knobSpec()); // centre (25, 25), radius 25 at pxScale 0.5
    // Enlarged so that the tested points lie inside the component's bounds; otherwise the bounds
    // would reject them and not the round hit test.
    knob.setSize(100, 100);
    EXPECT_TRUE(knob.hitTest(25 + 26, 25)); // within 1.05 x 25
    EXPECT_FALSE(knob.hitTest(25 + 27, 25));
    EXPECT_FALSE(knob.hitTest(90, 90));

    // The window keeps the drag because the press landed on it. Had the knob taken it, 190 pixels
    // upwards would have raised the value from 0 to 0.76.
    ui.press(knob, {90.0f, 90.0f}); // lands on the window, not the knob
    ui.dragTo(knob, {90.0f, -100.0f});
    ui.release(knob, {90.0f, -100.0f});
    EXPECT_EQ(gain.getValue(), 0.0f);
}

// An unknown parameter name leaves an inert control: even its centre is not hit, and it reads as
// position 0.
TEST_F(FaceControlInput, AControlBoundToNoParameterIsNeverHit)
{
    auto& knob = ui.add(*processor, knobSpec("noSuchParameter"));
    EXPECT_FALSE(knob.isInteractive());
    EXPECT_FALSE(knob.hitTest(25, 25));
    EXPECT_EQ(knob.position(), 0.0f);
}

} // namespace
