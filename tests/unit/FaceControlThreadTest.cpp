#include "tests/unit/FaceControlFixture.h"

#include <thread>

namespace
{
using namespace facetest;

// A host automating a parameter from its own thread: the control learns of it on the message
// thread at the next UI tick, and nothing of it runs on the automating thread.
TEST(FaceControlThread, HostAutomationReachesTheControlOnTheNextTickOnTheMessageThread)
{
    auto processor = makeProcessor();
    ControlWindow ui;
    auto& knob = ui.add(*processor, knobSpec());
    ui.moveTo(&knob, ControlWindow::centreOf(knob)); // hovered: every update refreshes its tooltip
    ASSERT_TRUE(knob.isMouseOverOrDragging());
    const int before = ui.host.tooltipCalls;

    auto& gain = param(*processor, "hfGain");
    std::thread automation(
        [&gain]
        {
            for (int i = 0; i <= 100; ++i)
                gain.setValueNotifyingHost(static_cast<float>(i) / 100.0f);
        });
    automation.join();
    EXPECT_EQ(ui.host.tooltipCalls, before); // nothing yet
    qmtest::pumpMessages(50);
    EXPECT_EQ(ui.host.tooltipCalls, before); // nor posted to the message thread

    EXPECT_TRUE(knob.feed(qelmora::hw::UiFeed{})); // the tick: it shows the new value
    EXPECT_GT(ui.host.tooltipCalls, before);
    EXPECT_EQ(ui.host.tooltipCallsOffMessageThread, 0);
    EXPECT_EQ(knob.position(), 1.0f);
    EXPECT_EQ(knob.getTooltip(), "tip knob");
}

} // namespace
