#include "client/hw/display/HwProbe.h"

#include "ProbeTestPorts.h"

#include <gtest/gtest.h>

#include <memory>

// The message thread sends a new snapshot every millisecond and takes results as they come,
// while the probe thread measures and cancels.
TEST(ProbeThread, RequestsEveryMillisecondWhileResultsAreTaken)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    qelmora::hw::ResponseProbe probe("hw response probe", unit);
    probe.setSettleSeconds(0.01);

    qelmora::hw::ResponseProbe::Curve c;
    float lastGain = 0.5f;
    for (int i = 0; i < 300; ++i)
    {
        lastGain = 0.25f + 0.25f * static_cast<float>(i % 3);
        probe.request({lastGain, 0.5f}, 48000.0, i % 17 == 0);
        if (probe.take(c))
        {
            EXPECT_EQ(c.size(), 241u);
        }
        juce::Thread::sleep(1);
    }
    probe.request({0.25f, 0.5f}, 44100.0, false);

    const auto end = juce::Time::getMillisecondCounter() + 60000;
    bool last = false;
    while (!last && juce::Time::getMillisecondCounter() < end)
    {
        last = !probe.isWorking() && probe.take(c);
        juce::Thread::sleep(2);
    }
    ASSERT_TRUE(last);
    ASSERT_EQ(c.size(), 241u);
    EXPECT_NEAR(c.front().second, -6.02f, 0.01f) << "the last result answers the last request";
    EXPECT_FALSE(probe.take(c));
}

#include "DisplayFixture.h"

#include <cmath>

// The display unit's ticks on the message thread while a knob moves every millisecond: each
// changed snapshot is a request, results are taken under the worker's lock, and the curve that
// stays is the answer to the last position.
TEST(ProbeThread, DisplayUnitTicksWhileAKnobMoves)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    auto unit = qmtest::averageUnit(log, 2);
    unit.face.displays = {qelmora::hw::DisplayKind::eqCurve};
    unit.face.settleSeconds = 0.01f;
    displaytest::Rig rig(std::move(unit));
    auto& u = *rig.displayUnit;
    auto* knob = rig.processor.parameterTree.getParameter("p0");

    float last = 0.5f;
    for (int i = 0; i < 200; ++i)
    {
        last = 0.3f + 0.002f * static_cast<float>(i);
        knob->setValueNotifyingHost(last);
        u.updateCurve(48000.0);
        juce::Thread::sleep(1);
    }
    ASSERT_TRUE(u.waitForCurve(60000));
    const auto& curve = u.getEqCurve()->curve;
    ASSERT_EQ(curve.size(), 241u);
    EXPECT_NEAR(curve.front().second, 20.0f * std::log10(2.0f * last), 0.01f);
    EXPECT_EQ(u.curveRequests(), 200 + 1) << "one per move, and the rate of the wait";
}
