#include "tests/unit/FaceControlFixture.h"

#include <thread>

namespace
{
using namespace facetest;

// A host automating a parameter from its own thread: the control learns of it on the message
// thread, later, and never touches the parameter's listeners' component state off it.
TEST(FaceControlThread, HostAutomationReachesTheControlAsynchronouslyOnTheMessageThread)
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
    EXPECT_EQ(ui.host.tooltipCalls, before); // nothing yet: the update is queued

    qmtest::pumpMessages(50);
    EXPECT_GT(ui.host.tooltipCalls, before);
    EXPECT_EQ(ui.host.tooltipCallsOffMessageThread, 0);
    EXPECT_EQ(knob.position(), 1.0f);
    EXPECT_EQ(knob.getTooltip(), "tip knob");
}

} // namespace
