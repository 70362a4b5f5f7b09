#include "DisplayFixture.h"
#include "EditorFixture.h"
#include "FaceUiSupport.h"
#include "support/WindowPixels.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS

namespace
{
using editortest::EditorFixture;

// The editor in a focused desktop window, read back from the window: what a user sees, not what
// a snapshot of the component would paint. Where the system reports no vertical blanks (Wine
// among them) the window must still show each change.
struct EditorWindow : EditorFixture
{
    qmtest::DesktopWindow desktop{*editor, editor->getWidth(), editor->getHeight()};
    juce::Component& window = desktop.top();

    void SetUp() override { settle(); }

    // Runs the messages there are, the window's paint messages among them.
    static void drain()
    {
        for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue(true); ++i)
        {
        }
    }

    // Ticks as the editor's timer gives them, each followed by the messages it leaves.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            editor->timerCallback();
            drain();
        }
    }

    // The window's first paint comes from the system once it is mapped.
    void settle()
    {
        qmtest::pumpMessages(300);
        tick(2);
    }

    juce::Image shown() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? qmtest::windowPixels(*peer) : juce::Image();
    }

    juce::Image expected() const
    {
        return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    }

    juce::Rectangle<int> curveArea() const
    {
        auto* eq = editor->getDisplayUnit()->getEqCurve();
        return editor->getLocalArea(eq, eq->getLocalBounds());
    }

    static constexpr int maxMessages = 10000;
    static constexpr int ticksWithoutBlanks = 10;
};

TEST_F(EditorWindow, ShowsTheNewCurveAfterAValueChanges)
{
    auto* unit = editor->getDisplayUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getEqCurve(), nullptr);
    ASSERT_TRUE(unit->waitForCurve(20000));
    tick(ticksWithoutBlanks);

    const auto before = shown();
    ASSERT_TRUE(before.isValid());
    ASSERT_EQ(before.getBounds(), editor->getLocalBounds()) << "the window is not scaled";
    const auto area = curveArea();
    ASSERT_GT(area.getWidth(), 100);
    // Also proves the read-back: the window shows what the editor paints.
    EXPECT_LT(qmtest::countDifferentPixels(before, expected(), area), area.getWidth())
        << "the window does not show the first curve";

    auto* gain = processor->parameterTree.getParameter("lmfGain");
    ASSERT_NE(gain, nullptr);
    gain->setValueNotifyingHost(gain->convertTo0to1(12.0f));
    tick(1);
    ASSERT_TRUE(unit->waitForCurve(20000));
    tick(ticksWithoutBlanks);

    const auto after = shown();
    const auto wanted = expected();
    displaytest::writePng(before, displaytest::artefact("editor-window-before.png"));
    displaytest::writePng(after, displaytest::artefact("editor-window-after.png"));
    displaytest::writePng(wanted, displaytest::artefact("editor-window-wanted.png"));
    ASSERT_GT(qmtest::countDifferentPixels(before, wanted, area), 4 * area.getWidth())
        << "the boost must change the curve's area";
    EXPECT_LT(qmtest::countDifferentPixels(after, wanted, area), area.getWidth())
        << "the window still shows the curve from before the change";
}

} // namespace

#endif
