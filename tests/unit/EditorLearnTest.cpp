/*
 * Drives MIDI learn through a processor and checks what the editor says about it: the banner, the
 * learn menu and the tooltips. Learning takes three steps, which are to arm a parameter, feed in a
 * controller message and run the learner's timer callback, called here by hand so that no test
 * waits for a timer. The editor hears of a change through onChange and stamps the time when the
 * state becomes learned. The banner's display time counts from that stamp, which the tests move
 * back instead of sleeping.
 */
#include "EditorFixture.h"

#include <thread>

using editortest::EditorFixture;
using qelmora::hw::ControlSpec;
using qelmora::hw::MidiLearn;

namespace
{
// Builds just the fields the learn and tooltip code is tested with. An empty label makes the
// editor fall back to the parameter's name, or to the id if there is no parameter.
ControlSpec control(const char* id, const char* param, const char* label = "")
{
    ControlSpec c;
    c.id = id;
    c.param = param;
    c.label = label;
    return c;
}

// Built from code points, so the result does not depend on how the compiler reads the source
// file's encoding.
const juce::String leftArrow = juce::String::charToString(0x2190);
const juce::String enDash = juce::String::charToString(0x2013);

// Arms a parameter and moves controller 20 on channel 1, as a user learning it would.
void learn(qelmora::hw::Processor& p, const char* param)
{
    p.midiLearn.armFor(param);
    p.midiLearn.processMidi(qmtest::controllers({{1, 20, 64}}));
    // The mapping is completed here and not in processMidi, so without this call the state would
    // not yet be learned.
    p.midiLearn.timerCallback();
}
} // namespace

TEST_F(EditorFixture, BannerShowsTheLearntMappingForTwoAndAHalfSeconds)
{
    processor->midiLearn.setLearnMode(true);
    EXPECT_EQ(editor->learnBanner(), "MIDI Learn: click a control, then move a controller");

    editor->learnClicked(control("hf_gain", "hfGain"));
    EXPECT_EQ(editor->armedParam(), "hfGain");
    // The control has no label, so the name comes from the parameter and is shown in capitals.
    EXPECT_EQ(editor->learnBanner(), "Move a MIDI controller for HF GAIN");

    processor->midiLearn.processMidi(qmtest::controllers({{1, 20, 64}}));
    processor->midiLearn.timerCallback();
    ASSERT_EQ(processor->midiLearn.getState(), MidiLearn::State::learned);
    EXPECT_GT(editor->getLearnedAt(), 0.0);
    EXPECT_EQ(editor->learnBanner(), "HF GAIN " + leftArrow + " CC 20 (channel 1)");
    EXPECT_TRUE(editor->barSignature().endsWith("CC 20 (channel 1)"));

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Moving the stamp back stands in for waiting: at 2499 ms the mapping still shows, at 2500 ms
    // it is gone. Learn mode is still on, so the general prompt returns rather than an empty
    // banner.
    editor->setLearnedAtForTest(now - 2499.0);
    EXPECT_EQ(editor->learnBanner(), "HF GAIN " + leftArrow + " CC 20 (channel 1)");
    editor->setLearnedAtForTest(now - 2500.0);
    EXPECT_EQ(editor->learnBanner(), "MIDI Learn: click a control, then move a controller");
    processor->midiLearn.setLearnMode(false);
    EXPECT_EQ(editor->learnBanner(), "");
}

TEST_F(EditorFixture, LaterNotificationsDoNotRestartTheBannersTime)
{
    learn(*processor, "hfGain");
    const auto stamped = editor->getLearnedAt();
    ASSERT_GT(stamped, 0.0);
    // Lets the clock move on, so a wrongly renewed stamp would differ from the first one.
    juce::Thread::sleep(5);
    // A mapping change notifies again while the state stays learned.
    processor->midiLearn.onChange();
    EXPECT_DOUBLE_EQ(editor->getLearnedAt(), stamped);
    learn(*processor, "lfGain"); // a new learn does stamp
    EXPECT_GT(editor->getLearnedAt(), stamped);
}

TEST_F(EditorFixture, ANotificationFromAnotherThreadIsHandledOnTheMessageThread)
{
    learn(*processor, "hfGain");
    editor->setLearnedAtForTest(0.0);
    processor->midiLearn.cancel();
    learn(*processor, "hfGain");
    const auto stamped = editor->getLearnedAt();
    // 1.0 is a marker: had the handler stamped, the current counter value would stand here
    // instead.
    editor->setLearnedAtForTest(1.0);
    std::thread other([&] { processor->midiLearn.onChange(); });
    // After the join the call has returned on the other thread, so an unchanged stamp shows that
    // the handling was not done there. Pumping then runs whatever was posted to this thread.
    other.join();
    EXPECT_DOUBLE_EQ(editor->getLearnedAt(), 1.0); // nothing ran on the other thread
    qmtest::pumpMessages(20);
    EXPECT_DOUBLE_EQ(editor->getLearnedAt(), 1.0); // the state did not change: no new stamp
    EXPECT_GT(stamped, 0.0);
}

TEST(EditorLearnNames, ALongParameterNameShowsItsFirst32CharactersInCapitals)
{
    // This test does not use the fixture, so it sets up its own home folder; declared first, it
    // outlives the processor and the editor.
    editortest::ScopedHome home;
    auto unit = ombrix::makeUnit();
    // The name has to change before the unit is moved into the processor; afterwards the
    // parameters are read through unitSpec.
    unit.params[0].name = "High Frequency Shelf Gain Of The First Band";
    auto processor = std::make_unique<qelmora::hw::Processor>(std::move(unit));
    std::unique_ptr<qelmora::hw::Editor> editor(
        static_cast<qelmora::hw::Editor*>(processor->createEditor()));
    processor->midiLearn.armFor(processor->unitSpec.params[0].id);
    // The cut falls right after a word: the banner ends in HIGH FREQUENCY SHELF GAIN OF THE.
    EXPECT_EQ(editor->learnBanner(), "Move a MIDI controller for " +
                                         juce::String("High Frequency Shelf Gain Of The First Band")
                                             .substring(0, 32)
                                             .toUpperCase());
}

TEST_F(EditorFixture, LearnMenuOffersLearnOrCancelForgetAndClearAll)
{
    const auto hf = control("hf_gain", "hfGain", "HF Gain");
    auto menu = editor->learnMenuFor(hf);
    juce::StringArray texts;
    // Disabled items get a suffix, so one list comparison checks both the wording and the enabled
    // state. The section header stays in and supplies the first entry.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add(it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ(texts, juce::StringArray({"HF Gain", "MIDI Learn", "No MIDI controller mapped (off)",
                                        "Clear all MIDI mappings (off)"}));

    learn(*processor, "hfGain");
    // Item 1 arms the parameter while the mapping from learn still exists, which is why the menu
    // offers both Cancel and Forget.
    editor->chooseLearnItem(hf, 1); // arm again
    texts.clear();
    menu = editor->learnMenuFor(hf);
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator && !it.getItem().isSectionHeader)
            texts.add(it.getItem().text);
    EXPECT_EQ(texts, juce::StringArray({"Cancel MIDI Learn", "Forget CC 20 (channel 1)",
                                        "Clear all MIDI mappings"}));
    // Item 4 cancels the armed state and item 2 forgets the mapping; the ids have to match those
    // learnMenuFor hands out.
    editor->chooseLearnItem(hf, 4);
    EXPECT_EQ(editor->armedParam(), "");
    editor->chooseLearnItem(hf, 2);
    EXPECT_TRUE(processor->midiLearn.getMappings().empty());

    // A control without a host parameter has no learn menu at all.
    EXPECT_EQ(editor->learnMenuFor(control("vu", "")).getNumItems(), 0);
    // A view: binding is a setting of the editor's own view and not a host parameter, so not even
    // the header appears.
    EXPECT_EQ(editor->learnMenuFor(control("mode", "view:mode")).getNumItems(), 0);
}

TEST_F(EditorFixture, ContinuousTooltipHasValueHelpAndRangeLines)
{
    const auto tip = editor->tooltipFor(control("hf_gain", "hfGain", "HF Gain"));
    const auto lines = juce::StringArray::fromLines(tip);
    // Stops the test here if a line is missing, since the checks below index the lines.
    ASSERT_EQ(lines.size(), 3) << tip;
    EXPECT_EQ(lines[0], "HF Gain: 0.0 dB");
    EXPECT_EQ(lines[1], "Boosts or cuts the highs: air and sparkle up, harshness down.");
    EXPECT_EQ(lines[2], "-20.0 dB " + enDash + " 20.0 dB. Double-click for 0.0 dB.");
}

// The control is bound to bypass but labelled IN, so the value is inverted: bypass 0 reads On and
// bypass 1 reads Off.
TEST_F(EditorFixture, InSwitchTooltipReadsTheBypassTheOtherWayRound)
{
    const auto in = control("eq_in", "bypass", "IN");
    auto& bypass = statetest::param(*processor, "bypass");
    bypass.setValueNotifyingHost(0.0f);
    EXPECT_EQ(editor->tooltipFor(in), "IN: On\nSwitches the unit in and out.");
    bypass.setValueNotifyingHost(1.0f);
    EXPECT_EQ(editor->tooltipFor(in), "IN: Off (bypassed)\nSwitches the unit in and out.");
}

TEST_F(EditorFixture, ViewControlTooltipNamesThePositionOnlyWhenItHasALabel)
{
    auto mode = control("mode", "view:displayMode", "Mode");
    mode.labels = {"Curve", "Spectrum", "Both"};
    processor->setViewProperty("displayMode", 1);
    EXPECT_EQ(editor->tooltipFor(mode), "Mode: Spectrum");
    // The three labels cover positions 0 to 2. Position 5 has none, so the tooltip shrinks to the
    // control's label.
    processor->setViewProperty("displayMode", 5);
    EXPECT_EQ(editor->tooltipFor(mode), "Mode");
}

TEST_F(EditorFixture, UnboundControlsFallBackToLabelNameOrId)
{
    // With neither label nor parameter the id is left. A missing label gives the parameter's name,
    // and an unknown parameter leaves the label alone.
    EXPECT_EQ(editor->tooltipFor(control("vu_meter", "")), "vu_meter");
    EXPECT_EQ(editor->labelFor(control("hf_gain", "hfGain")), "HF Gain");
    EXPECT_EQ(editor->tooltipFor(control("x", "noSuchParameter", "X")), "X");
    // A switch says its value and help, nothing about a range.
    const auto bell =
        juce::StringArray::fromLines(editor->tooltipFor(control("hf_bell", "hfBell")));
    EXPECT_EQ(bell.size(), 2);
}
