/*
 * Checks the editor's size and scaling, its periodic tick, its info text and its opening and
 * closing. The layout works in base coordinates of 1200 x 760, and the window size sets the scale
 * from those to pixels. The tests call timerCallback themselves rather than wait for the timer,
 * because the tick is where the editor picks up changed view state, feeds the displays and updates
 * the info text.
 */
#include "EditorFixture.h"

using editortest::EditorFixture;
using qelmora::hw::EditorGeometry;

TEST_F(EditorFixture, OpensAtTheBaseSizeOfThisTallUnit)
{
    EXPECT_EQ(editor->shape(), EditorGeometry::tall);
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(editor->getHeight(), 760);
    EXPECT_EQ(editor->getFaceplate()->getBounds(), juce::Rectangle<int>(44, 110, 159, 556));
    EXPECT_EQ(editor->getMenuBar().getBounds(), juce::Rectangle<int>(0, 0, 1200, 52));

    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);
    // The minimum is 75 % of the base size: 0.75 x 1200 = 900 and 0.75 x 760 = 570.
    EXPECT_EQ(limits->getMinimumWidth(), 900);
    EXPECT_EQ(limits->getMinimumHeight(), 570);
    // Twice the base size, or as much of it as the screen has room for.
    const auto room = editor->screenRoom();
    // Both dimensions must have room for 200 %. A screen 1920 wide fails the first test, so the
    // limit comes from maximumSizeWithin instead.
    EXPECT_EQ(limits->getMaximumWidth(),
              room.getWidth() >= 2400 && room.getHeight() >= 1520
                  ? 2400
                  : editor->getGeometry().maximumSizeWithin(room).getWidth());
    EXPECT_LE(limits->getMaximumWidth(), 2400);
    EXPECT_LE(limits->getMaximumHeight(), 1520);
    EXPECT_LE(limits->getMaximumHeight(), room.getHeight());
    EXPECT_DOUBLE_EQ(limits->getFixedAspectRatio(), 1200.0 / 760.0);
    EXPECT_TRUE(editor->isResizable());
}

TEST_F(EditorFixture, ScalesItsContentAndHandsTheScaleToTheLookAndFeel)
{
    editor->setSize(1800, 1140);
    EXPECT_FLOAT_EQ(editor->getLookAndFeelOfEditor().getUiScale(), 1.5f);
    // Base coordinates inside, scaled outside.
    EXPECT_EQ(editor->getFaceplate()->getWidth(), 159);
    // 159 x 1.5 is 238.5, which comes out as 239 whole pixels.
    EXPECT_EQ(editor->getFaceplate()->getScreenBounds().getWidth(), 239);
    editor->setSize(500, 317);
    // The scale is clamped to 0.5 to 3.0: 500 / 1200 would be about 0.42 and 4000 / 1200 about
    // 3.33. Setting the size directly goes past the constrainer's narrower limits.
    EXPECT_FLOAT_EQ(editor->getLookAndFeelOfEditor().getUiScale(), 0.5f);
    editor->setSize(4000, 2533);
    EXPECT_FLOAT_EQ(editor->getLookAndFeelOfEditor().getUiScale(), 3.0f);
}

TEST_F(EditorFixture, ClosingTheDisplaysOfATallUnitKeepsTheWindowAndCentresTheTray)
{
    editor->setSize(1500, 950);
    ASSERT_TRUE(editor->isDisplayOpen());
    editor->setDisplayOpen(false);
    EXPECT_EQ(editor->getWidth(), 1500);
    EXPECT_EQ(editor->getHeight(), 950);
    // Centred in the 1200 base width, not in the 1500 window pixels: (1200 - 198.9) / 2 = 500.55.
    EXPECT_NEAR(editor->trayArea().getX(), 500.55f, 0.01f);

    // A restored host state takes effect within one tick.
    processor->setViewProperty("displayOpen", true);
    // The property was set on the processor, not through the editor, so the tick has to notice it.
    editor->timerCallback();
    EXPECT_FLOAT_EQ(editor->trayArea().getX(), 24.0f);
    EXPECT_EQ(editor->getWidth(), 1500);
}

TEST_F(EditorFixture, TickAsksForSamplesOnlyWhileTheDisplaysAreOpen)
{
    editor->timerCallback();
    EXPECT_FLOAT_EQ(editor->lastFeedForTest().dt, 1.0f / 30.0f); // never started: no interval
    EXPECT_TRUE(processor->taps.streamsOn.load());
    EXPECT_EQ(editor->lastFeedForTest().sampleRate, 44100.0); // never prepared

    editor->setDisplayOpen(false);
    editor->timerCallback();
    EXPECT_FALSE(processor->taps.streamsOn.load());
    EXPECT_EQ(editor->lastFeedForTest().numFresh, 0);
    // With the displays closed the tick asks for no samples but still reports a positive interval.
    EXPECT_GT(editor->lastFeedForTest().dt, 0.0f);

    editor.reset();
    EXPECT_FALSE(processor->taps.streamsOn.load());
}

TEST_F(EditorFixture, BarSignatureOfTheFactoryState)
{
    // Compared as a whole, so a change to a field, its order or a separator shows here.
    EXPECT_EQ(editor->barSignature(), "Init|0|00|");
}

// Opened and closed with its popups open, as a user closing a host window would.
TEST(EditorLifecycle, OpensAndClosesTwentyTimesWithMenusAlertsAndChoosersOpen)
{
    // Declared before the processor so that it is destroyed after it.
    editortest::ScopedHome home;
    auto processor = statetest::makeProcessor();
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setVisible(true);
        editor->addToDesktop(0);
        auto& e = static_cast<qelmora::hw::Editor&>(*editor);
        // Going from the largest to the smallest allowed size lays the editor out at both limits
        // before it closes.
        e.setSize(e.getConstrainer()->getMaximumWidth(), e.getConstrainer()->getMaximumHeight());
        e.setSize(e.getConstrainer()->getMinimumWidth(), e.getConstrainer()->getMinimumHeight());
        e.timerCallback();
        // Rotates through a menu, an alert and a file chooser, so each kind is open during several
        // of the twenty closings.
        if (i % 3 == 0)
            e.keyClicked("MENU");
        else if (i % 3 == 1)
            e.showAbout();
        else
            e.launchLoadChooser();
        qmtest::pumpMessages(5);
        processor->editorBeingDeleted(editor.get()); // as a host's wrapper does
        editor.reset();
        // Runs messages the popups left behind, now that the editor is gone; a callback still
        // relying on it would surface here.
        qmtest::pumpMessages(5);
    }
    // False means there was no menu left to dismiss, so none outlived its editor.
    EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), false);
}

// The info bar shows the tooltip under the mouse on one line, and its default sentence elsewhere.
TEST_F(EditorFixture, InfoBarShowsTheTooltipUnderTheMouseOnOneLine)
{
    editor->addToDesktop(0);
    editor->setVisible(true);
    juce::Label probe;
    probe.setTooltip("HF Gain: 0.0 dB\nBoosts the highs.");
    editor->addAndMakeVisible(probe);
    probe.setBounds(400, 300, 100, 60);
    qmtest::pumpMessages(100);

    // A pointer move as the window system reports it to the editor's window.
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto moveTo = [&](juce::Point<float> screen)
    {
        // The position is set on the mouse source as well as sent in the event, so code that asks
        // for the current mouse position agrees with it.
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(screen);
        peer->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal(screen),
            juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        qmtest::pumpMessages(50);
    };
    moveTo(probe.getScreenBounds().getCentre().toFloat());
    editor->timerCallback();
    // The line break turns into three spaces, which keeps the text on one line.
    EXPECT_EQ(editor->getInfoText(), "HF Gain: 0.0 dB   Boosts the highs.");

    // 50 pixels beyond the bottom right corner lies outside the editor, so no tooltip applies and
    // the text is empty.
    moveTo(editor->getScreenBounds().getBottomRight().toFloat() + juce::Point<float>(50.0f, 50.0f));
    editor->timerCallback();
    EXPECT_EQ(editor->getInfoText(), "");
    // The label is local to this test while the editor belongs to the fixture and lives longer, so
    // it is taken out first.
    editor->removeChildComponent(&probe);
}
