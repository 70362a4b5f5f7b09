/*
 * Builds whole display units from lists of display kinds and checks what each list brings with it:
 * trace chips, mode line, probes, and the values the displays show after a measurement. Every test
 * starts from Built, which turns a ShapePort shape into a unit spec, lets the test edit its face
 * and hands it to a rig. Measured values are read after waitForCurve has returned true; the one
 * readout read earlier is still a dash. The expected numbers follow from the formulas in
 * ShapePort, so changing a constant there changes what these tests must expect.
 */
#include "client/hw/display/HwEqCurveDisplay.h"
#include "client/hw/display/HwGrHistoryDisplay.h"
#include "client/hw/display/HwKindProbes.h"
#include "client/hw/display/HwNeedleDisplay.h"
#include "client/hw/display/HwParamReadoutsDisplay.h"
#include "client/hw/display/HwProcessCurveDisplay.h"
#include "client/hw/display/HwReadoutsDisplay.h"
#include "client/hw/display/HwSineCaptureDisplay.h"
#include "client/hw/display/HwTransferDisplay.h"
#include "client/hw/display/HwTransferProbe.h"

#include "DisplayFixture.h"
#include "KindsFixture.h"
#include "KindsTestPorts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using kindstest::Shape;
using qelmora::hw::DisplayKind;

// Gives the first match in the unit's own order, or nullptr when there is none. The cast also
// accepts types derived from T, and the unit keeps ownership of the display.
template <typename T> T* find(const qelmora::hw::DisplayUnit& u)
{
    for (const auto& d : u.getDisplays())
        if (auto* t = dynamic_cast<T*>(d.get()))
            return t;
    return nullptr;
}

struct Built
{
    // Must stay declared before rig: members are initialised in declaration order, and rig's
    // initialiser calls make(), which hands log to the unit.
    std::shared_ptr<kindstest::PortLog> log = std::make_shared<kindstest::PortLog>();
    displaytest::Rig rig;

    explicit Built(std::vector<DisplayKind> kinds, Shape shape = Shape::gain,
                   const std::function<void(qelmora::hw::FaceSpec&)>& edit = {})
        : rig(make(std::move(kinds), shape, edit))
    {
    }
    // Runs while rig is still being constructed, so it may read log but must not touch rig. The
    // edit comes last and can therefore override the settle time too. An empty function, the
    // default, is skipped because calling one throws.
    qelmora::hw::UnitSpec make(std::vector<DisplayKind> kinds, Shape shape,
                               const std::function<void(qelmora::hw::FaceSpec&)>& edit)
    {
        auto unit = kindstest::shapeUnit(shape, log, std::move(kinds));
        unit.face.settleSeconds = 0.01f;
        if (edit)
            edit(unit.face);
        return unit;
    }
    qelmora::hw::DisplayUnit& unit() { return *rig.displayUnit; }
};

struct WiringCase
{
    const char* name;
    std::vector<DisplayKind> kinds;
    // Written as label/key, in the order in which the unit lists its traces.
    std::vector<const char*> chips;
    const char* modeLine;
    bool sineProbe;
    const char* curveProbe; // "", "transfer" or "response"
};

std::ostream& operator<<(std::ostream& os, const WiringCase& c)
{
    return os << c.name;
}

class KindsWiring : public testing::TestWithParam<WiringCase>
{
};

TEST_P(KindsWiring, ChipsModeLineAndProbes)
{
    const auto& c = GetParam();
    Built b(c.kinds);
    auto& u = b.unit();
    std::vector<juce::String> chips;
    for (const auto& t : u.getTraces())
        chips.push_back(t.label + "/" + t.key);
    // Converted so that both vectors hold juce::String and compare by text; a missing, extra or
    // reordered chip fails the test.
    std::vector<juce::String> expected(c.chips.begin(), c.chips.end());
    EXPECT_EQ(chips, expected);
    // The separator lies outside ASCII, so the bytes are read explicitly as UTF-8.
    EXPECT_EQ(u.getModeLine(), juce::String(juce::CharPointer_UTF8(c.modeLine)));
    EXPECT_EQ(u.getKindProbes()->getSineProbe() != nullptr, c.sineProbe);
    const juce::String curve(c.curveProbe);
    // A dynamic_cast of a null pointer gives null, so the type checks below fail for a missing
    // probe as well as for one of another type.
    auto* probe = u.getCurveProbe();
    if (curve.isEmpty())
        EXPECT_EQ(probe, nullptr);
    else if (curve == "transfer")
        EXPECT_NE(dynamic_cast<qelmora::hw::TransferProbe*>(probe), nullptr);
    else
        EXPECT_NE(dynamic_cast<qelmora::hw::ResponseProbe*>(probe), nullptr);
}

// Has to be a macro: the compiler joins neighbouring string literals, but not a literal and a
// variable.
#define DOT "\xc2\xb7"
// Transfer beside an EQ curve expects the transfer probe, as getCurveProbe() returns a single one.
// In the last case the value 42 leaves neither text nor a stray separator in the mode line, and
// the waveshaper is titled TRANSFER without bringing a transfer probe.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindsWiring,
    testing::Values(
        WiringCase{"history and waveform",
                   {DisplayKind::grHistory, DisplayKind::waveform},
                   {"INPUT/traceIn", "OUTPUT/traceOut", "GR/traceGr"},
                   "GAIN REDUCTION HISTORY " DOT " WAVEFORM",
                   true,
                   ""},
        WiringCase{"harmonic bars",
                   {DisplayKind::harmonicBars},
                   {"INPUT/traceIn", "OUTPUT/traceOut", "HARMONICS/traceHarm"},
                   "HARMONICS",
                   true,
                   ""},
        WiringCase{"scope and process curve",
                   {DisplayKind::stereoScope, DisplayKind::processCurve},
                   {"STEREO/traceStereo", "SPECTRUM/traceSpectrum", "CURVES/traceCurves"},
                   "STEREO " DOT " PROCESS CURVE",
                   false,
                   ""},
        WiringCase{"transfer beside an EQ curve",
                   {DisplayKind::transfer, DisplayKind::eqCurve},
                   {"PRE/tracePre", "POST/tracePost", "CURVE/traceCurve"},
                   "TRANSFER " DOT " RESPONSE",
                   false,
                   "transfer"},
        WiringCase{"readouts only",
                   {DisplayKind::readouts, DisplayKind::paramReadouts},
                   {},
                   "",
                   false,
                   ""},
        WiringCase{"an unknown kind is skipped",
                   {static_cast<DisplayKind>(42), DisplayKind::needle, DisplayKind::envelope,
                    DisplayKind::harmonics, DisplayKind::waveshaper},
                   {},
                   "METER " DOT " ENVELOPE " DOT " HARMONICS " DOT " TRANSFER",
                   true,
                   ""}));

TEST(KindsDisplayUnit, TransferDisplayTakesTheCurveAndTheEqCurveNone)
{
    Built b({DisplayKind::transfer, DisplayKind::eqCurve}, Shape::compressor);
    auto& u = b.unit();
    ASSERT_TRUE(u.waitForCurve(60000));
    auto* transfer = u.getTransfer();
    ASSERT_NE(transfer, nullptr);
    // The points are input levels from -60 to 0 dB in 3 dB steps, so back() is the one at 0 dB,
    // where the compressor gives -30 + 30 / 4 = -22.5 dB.
    ASSERT_EQ(transfer->measured.size(), 21u);
    EXPECT_NEAR(transfer->measured.back().second, kindstest::ShapePort::compressorOut(0.0f), 0.05f);
    EXPECT_EQ(transfer->caption(), "4.0:1");
    // The measured points go to one display only, while hasCurve() still answers true for the
    // unit.
    EXPECT_TRUE(u.getEqCurve()->curve.empty());
    EXPECT_TRUE(u.hasCurve());
}

TEST(KindsDisplayUnit, ReadoutLinesShowTheThdOfTheSineProbe)
{
    Built b({DisplayKind::readouts, DisplayKind::paramReadouts}, Shape::clipper,
            [](qelmora::hw::FaceSpec& f)
            {
                // {@thd} stands for a measured value and {p0} for the text of a parameter. The
                // footer template is shared: both displays of this unit are expected to show it.
                f.readoutLines = {{"thd", "{@thd}"}, {"level", "{p0}"}};
                f.readoutTemplate = "drive {p0}";
            });
    auto& u = b.unit();
    auto* readouts = find<qelmora::hw::ReadoutsDisplay>(u);
    ASSERT_NE(readouts, nullptr);
    ASSERT_EQ(readouts->lines.size(), 2u);
    EXPECT_EQ(readouts->lines[0].label, "thd");
    // Nothing has been measured yet, so the value is a dash and not a misleading zero.
    EXPECT_EQ(readouts->lines[0].value(), juce::String(juce::CharPointer_UTF8("\xe2\x80\x93")));
    // These two kinds bring no sine probe by themselves, as the "readouts only" case shows; here
    // the {@thd} line calls for it.
    ASSERT_NE(u.getKindProbes()->getSineProbe(), nullptr);

    ASSERT_TRUE(u.waitForCurve(60000));
    // The cubic clipper at 44.1 kHz: third harmonic 0.00625 on 0.48125, 1.30 %.
    EXPECT_EQ(readouts->lines[0].value(), "1.30 %");
    // Taken from the parameter itself, so the test does not depend on how the value is formatted.
    const auto p0 = b.rig.processor.parameterTree.getParameter("p0")->getCurrentValueAsText();
    EXPECT_EQ(readouts->lines[1].value(), p0);
    ASSERT_TRUE(readouts->footerText);
    EXPECT_EQ(readouts->footerText(), "drive " + p0);
    auto* params = find<qelmora::hw::ParamReadoutsDisplay>(u);
    ASSERT_TRUE(params->footerText);
    EXPECT_EQ(params->footerText(), "drive " + p0);

    // The bounds must be set first, since render() makes its image in the display's own size.
    readouts->setBounds(0, 0, 132, 196);
    kindstest::render(*readouts, "readouts-lines");
}

TEST(KindsDisplayUnit, GainReductionRangeOfTheUnit)
{
    Built b({DisplayKind::grHistory}, Shape::gain,
            [](qelmora::hw::FaceSpec& f) { f.grRangeDb = 12.0f; });
    auto* gr = find<qelmora::hw::GrHistoryDisplay>(b.unit());
    ASSERT_NE(gr, nullptr);
    EXPECT_EQ(gr->fixedRangeDb, 12.0f);
    EXPECT_EQ(gr->rangeDb, 12.0f);

    // Without a range in the face the display starts at 20 dB.
    Built automatic({DisplayKind::grHistory});
    EXPECT_EQ(find<qelmora::hw::GrHistoryDisplay>(automatic.unit())->rangeDb, 20.0f);
}

TEST(KindsDisplayUnit, SineCapturesReachEverySineDisplay)
{
    Built b({DisplayKind::waveform, DisplayKind::harmonicBars}, Shape::clipper);
    auto& u = b.unit();
    ASSERT_TRUE(u.waitForCurve(60000));
    int shown = 0;
    for (const auto& d : u.getDisplays())
        if (auto* s = dynamic_cast<qelmora::hw::SineCaptureDisplay*>(d.get()))
        {
            // At 44.1 kHz the test period is 44 samples, and a capture keeps two of them.
            EXPECT_TRUE(s->capture.hasWaveform());
            EXPECT_EQ(s->capture.input.size(), 88u) << "two periods of 44 samples";
            ++shown;
        }
    // Without this count the test would also pass if the loop found no sine display at all.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(u.getKindProbes()->sineRequests(), 1);
    // One request has served both displays so far; repeating the rate the unit was measured at
    // must not add another.
    u.updateCurve(44100.0);
    EXPECT_EQ(u.getKindProbes()->sineRequests(), 1) << "the same snapshot sends nothing";
    u.updateCurve(48000.0);
    EXPECT_EQ(u.getKindProbes()->sineRequests(), 2) << "a new rate does";
}

// Curve 0 is the whole unit (unity gain), curve 1 the unit with its part's parameter at 0
// (no gain at all).
TEST(KindsDisplayUnit, ProcessCurvesOnePerPartPlusOne)
{
    Built b({DisplayKind::processCurve}, Shape::gain,
            [](qelmora::hw::FaceSpec& f) {
                f.responseParts = {{"level", {"p0"}, {}}};
            });
    auto& u = b.unit();
    ASSERT_EQ(u.getKindProbes()->numProcessProbes(), 2u);
    ASSERT_TRUE(u.waitForCurve(60000));
    auto* pc = find<qelmora::hw::ProcessCurveDisplay>(u);
    ASSERT_TRUE(pc->hasCurves());
    EXPECT_NEAR(pc->responseAt(0, 1000.0f), 0.0f, 0.01f);
    // With p0 at 0 the gain is 2 * 0 = 0, so the response is only bounded from above and not
    // compared with an exact level.
    EXPECT_LT(pc->responseAt(1, 1000.0f), -100.0f);
    // The expected value stays a float literal: 0.01f widened to double differs from 0.01 by about
    // 2e-10, more than EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(u.getKindProbes()->getProcessProbe(1)->getSettleSeconds(), 0.01f);
}

TEST(KindsDisplayUnit, NeedleModeIsAViewPropertyOfTheProcessor)
{
    Built b({DisplayKind::needle}, Shape::gain,
            [](qelmora::hw::FaceSpec& f) { f.meterSource = "out"; });
    auto* needle = find<qelmora::hw::NeedleDisplay>(b.unit());
    ASSERT_NE(needle, nullptr);
    EXPECT_EQ(needle->mode(), 2);
    needle->setView("paneMeter", 0);
    // The fallback of -1 tells a stored 0 from a property that was never written.
    EXPECT_EQ(static_cast<int>(b.rig.processor.getViewProperty("paneMeter", -1)), 0);
    EXPECT_EQ(needle->mode(), 0);
}

// Several kinds side by side in the unit, drawn as the editor shows them.
TEST(KindsDisplayUnit, RenderedRowOfKinds)
{
    Built b({DisplayKind::readouts, DisplayKind::grHistory, DisplayKind::transfer,
             DisplayKind::needle, DisplayKind::stereoScope},
            Shape::compressor);
    auto& u = b.unit();
    u.setBounds(0, 0, 1400, juce::roundToInt(u.preferredHeight()));
    ASSERT_TRUE(u.waitForCurve(60000));
    kindstest::Tick tick;
    for (int i = 0; i < 60; ++i)
    {
        // Sweeps the input from -30 dB, the knee, up to -6.4 dB, where the output is -24.1 dB and
        // the gain change -17.7 dB.
        const float in = -30.0f + 0.4f * static_cast<float>(i);
        const float out = kindstest::ShapePort::compressorOut(in);
        tick.frames = {kindstest::frame(in, out, out - in)};
        tick.outMid = displaytest::sineSamples(300.0, 0.3f, 44100.0);
        tick.outSide = displaytest::sineSamples(300.0, 0.1f, 44100.0);
        // Tick takes the history size from outMid alone, so the other histories need the same
        // length.
        tick.inMid = tick.outMid;
        // The feed holds raw pointers into the vectors of tick, so it is made afresh after they
        // have been refilled and used while tick is alive.
        u.feed(tick.feed());
    }
    // At scale 1 a pixel of the image is one unit of component coordinates, which the position
    // arithmetic below relies on.
    const auto image = u.createComponentSnapshot(u.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(displaytest::writePng(image, displaytest::artefact("display-unit-kinds.png")));
    for (const auto& d : u.getDisplays())
        EXPECT_GT(d->getWidth(), 100) << d->title;
    auto* transfer = u.getTransfer();
    // At -45 dB, 15 dB below the knee, output equals input and the curve runs on the diagonal. The
    // mapped point is relative to the transfer display, so its position in the unit is added to
    // find it in the image.
    const auto sq = qelmora::hw::TransferDisplay::squareIn(transfer->glass());
    const auto knee =
        qelmora::hw::TransferDisplay::map(sq, -45.0f, -45.0f) + transfer->getPosition().toFloat();
    EXPECT_GT(kindstest::countNear(
                  image, juce::Rectangle<float>(5.0f, 5.0f).withCentre(knee).toNearestInt(),
                  b.rig.lookAndFeel.theme.traceA, 60),
              0)
        << "the measured curve on the diagonal below the knee";
}

} // namespace
