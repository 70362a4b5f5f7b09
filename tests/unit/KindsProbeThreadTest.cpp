#include "client/hw/display/HwKindProbes.h"
#include "client/hw/display/HwProcessCurveDisplay.h"
#include "client/hw/display/HwSineCaptureDisplay.h"
#include "client/hw/display/HwTransferDisplay.h"

#include "DisplayFixture.h"
#include "KindsFixture.h"
#include "KindsTestPorts.h"

#include <gtest/gtest.h>

#include <cmath>

// The display unit's ticks on the message thread while a parameter moves every few
// milliseconds: the transfer, sine and process-curve probes measure and cancel on their own
// threads, results are taken under their locks, and what stays answers the last position.
TEST(KindsProbeThread, DisplayUnitTicksWhileAParameterMoves)
{
    using qelmora::hw::DisplayKind;
    auto log = std::make_shared<kindstest::PortLog>();
    auto unit = kindstest::shapeUnit(
        kindstest::Shape::gain, log,
        {DisplayKind::transfer, DisplayKind::waveform, DisplayKind::processCurve});
    unit.face.settleSeconds = 0.01f;
    unit.face.responseParts = {{"other", {"p1"}, {}}};
    displaytest::Rig rig(std::move(unit));
    auto& u = *rig.displayUnit;
    auto* knob = rig.processor.parameterTree.getParameter("p0");

    kindstest::Tick tick;
    tick.frames = {kindstest::frame(-20.0f, -20.0f)};
    tick.outMid = displaytest::sineSamples(1000.0, 0.3f, 44100.0);
    tick.outSide = tick.outMid;
    tick.inMid = tick.outMid;
    const auto feed = tick.feed();
    for (int i = 0; i < 150; ++i)
    {
        knob->setValueNotifyingHost(0.3f + 0.1f * static_cast<float>(i % 4));
        u.feed(feed);
        juce::Thread::sleep(2);
    }
    knob->setValueNotifyingHost(0.25f); // gain 0.5: -6.02 dB
    ASSERT_TRUE(u.waitForCurve(120000));

    auto* transfer = u.getTransfer();
    ASSERT_EQ(transfer->measured.size(), 21u);
    EXPECT_NEAR(transfer->measured.back().second, -6.02f, 0.05f);
    for (const auto& d : u.getDisplays())
        if (auto* s = dynamic_cast<qelmora::hw::SineCaptureDisplay*>(d.get()))
        {
            EXPECT_NEAR(s->capture.levelDb, 20.0f * std::log10(0.25f), 0.01f);
        }
    for (const auto& d : u.getDisplays())
        if (auto* pc = dynamic_cast<qelmora::hw::ProcessCurveDisplay*>(d.get()))
        {
            EXPECT_NEAR(pc->responseAt(0, 1000.0f), -6.02f, 0.05f);
            EXPECT_NEAR(pc->responseAt(1, 1000.0f), -6.02f, 0.05f) << "p1 does nothing here";
        }
    EXPECT_GT(u.getKindProbes()->sineRequests(), 3);
}
