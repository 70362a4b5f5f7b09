/*
 * Puts processors into known states and checks their parameters, preset name and undo history
 * afterwards. Programs, preset tags and user presets come first, then saving and restoring the
 * host state, then the A and B slots and the view properties. User changes go through turn, which
 * opens a gesture in the undo history, while direct parameter writes prepare a state. The gains
 * hfGain and hmfGain rest at a normalised 0.5, which is the value to expect after a reset.
 */
#include "tests/unit/StateFixture.h"

#include <random>

namespace
{
using qelmora::hw::Preset;
using qelmora::hw::Processor;
using statetest::param;
using statetest::turn;

using Slot = Processor::Slot;

// Index order and menu order differ here, because the two Drums entries are not neighbours and
// Flat has no category but comes last. Drums / Snare names hfGain twice, which shows which entry
// wins.
std::vector<Preset> fivePresets()
{
    return {{"Init", {}},
            {"Drums / Kick", {{"lfGain", 6.0f}}},
            {"Vocals / Warm", {{"hmfGain", -3.0f}}},
            {"Drums / Snare", {{"hfGain", 4.0f}, {"hfGain", 2.0f}}},
            {"Flat", {}}};
}

//==================================================================================================
// Programs

TEST(StatePrograms, MenuOrderPutsUncategorisedFirstThenEachCategoryTogether)
{
    auto p = statetest::makeProcessor(fivePresets());
    EXPECT_EQ(p->programs().order(), (std::vector<int>{0, 4, 1, 3, 2}));
    p->setCurrentProgram(3);
    EXPECT_EQ(p->presetDisplayName(), "Snare");
    EXPECT_EQ(p->getProgramName(3), "Drums / Snare");
}

TEST(StatePrograms, ThisUnitHasOneProgramNamedInit)
{
    auto p = statetest::makeProcessor();
    EXPECT_EQ(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getProgramName(5), "Init");
    EXPECT_EQ(p->presetDisplayName(), "Init");
}

// Drums / Snare does not mention lfGain, so its return from 0.9 to the default shows that a
// program also resets what it leaves out. hfGain must end at 2, not at 4 or at a sum.
TEST(StatePrograms, APresetSetsItsValuesAndTheLaterOfTwoEntriesWins)
{
    auto p = statetest::makeProcessor(fivePresets());
    turn(*p, "lfGain", 0.9f);
    p->setCurrentProgram(3);
    EXPECT_FLOAT_EQ(param(*p, "hfGain").convertFrom0to1(param(*p, "hfGain").getValue()), 2.0f);
    EXPECT_EQ(param(*p, "lfGain").getValue(), param(*p, "lfGain").getDefaultValue());
}

TEST(StatePrograms, AnInvalidProgramIndexDoesNothing)
{
    auto p = statetest::makeProcessor(fivePresets());
    p->setCurrentProgram(2);
    p->setCurrentProgram(5);
    p->setCurrentProgram(-1);
    EXPECT_EQ(p->getCurrentProgram(), 2);
}

struct StepCase
{
    int start; // program index, or -1 for a loaded user preset
    int delta;
    int expected;
};

class StatePresetStep : public testing::TestWithParam<StepCase>
{
};

TEST_P(StatePresetStep, MovesThroughTheMenuOrder)
{
    // Menu order of these: 0, 4, 1, 3, 2.
    auto p = statetest::makeProcessor(fivePresets());
    const auto c = GetParam();
    // A user preset is outside the menu. Its tag leaves the program index at 0, so a step of one
    // has to take the name into account to land on 0 instead of 4.
    if (c.start < 0)
        p->applyPresetTag("user:Mine");
    else
        p->setCurrentProgram(c.start);
    p->stepPreset(c.delta);
    EXPECT_EQ(p->getCurrentProgram(), c.expected);
    if (c.delta != 0)
    {
        EXPECT_EQ(p->getUserPresetName(), "");
    }
}

// Steps count menu positions modulo 5. From program 0 at position 0, -7 becomes -7 + 10 = 3, and
// position 3 holds program 3. Program 2 sits at position 4, so one more step wraps to position 0.
INSTANTIATE_TEST_SUITE_P(Cases, StatePresetStep,
                         testing::Values(StepCase{2, 1, 0},   // last wraps to first
                                         StepCase{0, -1, 2},  // first wraps to last
                                         StepCase{0, 1, 4},   // next in menu order
                                         StepCase{-1, 1, 0},  // user preset: first
                                         StepCase{-1, -1, 2}, // user preset: last
                                         StepCase{0, -7, 3},  // any negative delta wraps
                                         StepCase{3, 0, 3}));

// Without categories the menu order is 0, 1, 2. From position 0, -5 + 6 = 1, which is B; a plain
// remainder in C++ would give -2.
TEST(StatePresetStep, MinusFiveOfThreeFromTheFirstGoesToTheSecond)
{
    auto p = statetest::makeProcessor({{"A", {}}, {"B", {}}, {"C", {}}});
    p->stepPreset(-5);
    EXPECT_EQ(p->getCurrentProgram(), 1);
}

// Program 0 is already current when it is selected, yet it must be applied again, taking hfGain
// back to 0.5. A single undo then returns to the user's 0.8.
TEST(StatePrograms, AProgramChangeIsOneUndoStep)
{
    auto p = statetest::makeProcessor(fivePresets());
    turn(*p, "hfGain", 0.8f);
    p->setCurrentProgram(0);
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.5f);
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.8f);
}

TEST(StatePrograms, InitBringsBackTheExactDefaults)
{
    auto p = statetest::makeProcessor();
    const auto unit = ombrix::makeUnit();
    for (auto* prm : p->unitParameters())
        turn(*p, prm->getParameterID().toRawUTF8(), 0.123f);
    p->setCurrentProgram(0);

    for (const auto& spec : unit.params)
    {
        // Float parameters are compared exactly in their own units, since a default that went
        // through the 0 to 1 range could come back off by a rounding error. The others fail the
        // cast and are compared as normalised values.
        auto* prm = dynamic_cast<juce::AudioParameterFloat*>(p->parameter(spec.id));
        if (prm != nullptr)
            EXPECT_EQ(prm->get(), spec.defaultValue) << spec.id;
        else
            EXPECT_EQ(p->parameter(spec.id)->getValue(), p->parameter(spec.id)->getDefaultValue());
    }
}

// The reset selects program 0 as well, so its undo step has to carry the program index along with
// the values: one undo brings back both 0.9 and program 2.
TEST(StatePrograms, ResetToDefaultsKeepsBypassAndIsOneStep)
{
    auto p = statetest::makeProcessor(fivePresets());
    p->setCurrentProgram(2);
    turn(*p, "bypass", 1.0f);
    turn(*p, "hfGain", 0.9f);
    p->programs().resetToDefaults();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.5f);
    EXPECT_EQ(param(*p, "bypass").getValue(), 1.0f);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f);
    EXPECT_EQ(p->getCurrentProgram(), 2);
}

struct TagCase
{
    const char* tag;
    int program;
    const char* user;
};

class StatePresetTag : public testing::TestWithParam<TagCase>
{
};

TEST_P(StatePresetTag, RestoresNameOrIndexOnly)
{
    auto p = statetest::makeProcessor();
    // A name set beforehand tells a tag that clears it from a tag that is ignored.
    p->applyPresetTag("user:Before");
    const auto c = GetParam();
    p->applyPresetTag(c.tag);
    EXPECT_EQ(p->getCurrentProgram(), c.program);
    EXPECT_EQ(p->getUserPresetName(), c.user);
}

// This processor has one program. An index out of range, text that is no number and a number too
// large for an int end at program 0 with the name cleared. A tag with an unknown prefix, or an
// empty one, leaves Before in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatePresetTag,
    testing::Values(TagCase{"program:7", 0, ""}, TagCase{"program:x", 0, ""},
                    TagCase{"program:0", 0, ""}, TagCase{"program:99999999999999999999", 0, ""},
                    TagCase{"program:-2147483648", 0, ""}, TagCase{"user:Bright", 0, "Bright"},
                    TagCase{"preset:1", 0, "Before"}, TagCase{"", 0, "Before"}));

TEST(StatePresetTag, ProgramTagOfAValidIndexSelectsIt)
{
    auto p = statetest::makeProcessor(fivePresets());
    p->applyPresetTag("program:3");
    EXPECT_EQ(p->getCurrentProgram(), 3);
    EXPECT_EQ(p->presetTag(), "program:3");
    p->applyPresetTag("user:Mine");
    EXPECT_EQ(p->presetTag(), "user:Mine");
    EXPECT_EQ(p->getCurrentProgram(), 3);
}

//==================================================================================================
// User presets

TEST(StateUserPreset, ContentHasProgramAndNoMappings)
{
    auto p = statetest::makeProcessor();
    juce::ValueTree mappings("MIDI_MAPPINGS");
    // The mappings go into the live tree, so the export must leave them out of its own result and
    // still keep them in the state, as the last check shows.
    p->parameterTree.state.appendChild(mappings, nullptr);
    auto xml = p->programs().userPresetXml();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Ombrix"));
    EXPECT_EQ(xml->getStringAttribute("program"), "0");
    EXPECT_EQ(xml->getChildByName("MIDI_MAPPINGS"), nullptr);
    EXPECT_FALSE(xml->hasAttribute("userPreset"));
    EXPECT_TRUE(p->parameterTree.state.getChildWithName("MIDI_MAPPINGS").isValid());
}

TEST(StateUserPreset, LoadingKeepsBypassAndIsOneUndoStep)
{
    auto source = statetest::makeProcessor();
    source->parameter("hfGain")->setValueNotifyingHost(0.75f);
    source->parameter("lfGain")->setValueNotifyingHost(0.25f);
    auto xml = source->programs().userPresetXml();

    // A file that carries mappings anyway does not bring them in.
    xml->addChildElement(
        juce::parseXML("<MIDI_MAPPINGS><MAP cc=\"5\" ch=\"1\" param=\"lfGain\"/></MIDI_MAPPINGS>")
            .release());

    auto p = statetest::makeProcessor();
    p->parameterTree.state.appendChild(
        juce::ValueTree::fromXml(
            "<MIDI_MAPPINGS><MAP cc=\"74\" ch=\"2\" param=\"hfGain\"/></MIDI_MAPPINGS>"),
        nullptr);
    // midiLearn takes its list from the tree here, so the child has to be appended before this
    // call.
    p->midiLearn.restoreFromState();
    turn(*p, "bypass", 1.0f);
    turn(*p, "hmfGain", 0.9f);
    ASSERT_TRUE(p->programs().loadUserPreset(*xml, "Vocal"));
    ASSERT_EQ(p->midiLearn.getMappings().size(), 1u);
    EXPECT_EQ(p->midiLearn.getMappings()[0].cc, 74);
    EXPECT_TRUE(statetest::chunkText(statetest::saveState(*p)).contains("cc=\"74\""));

    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.75f);
    EXPECT_EQ(param(*p, "lfGain").getValue(), 0.25f);
    // The source never moved hmfGain, so its content holds the default and loading replaces 0.9
    // with it. bypass is the exception and keeps the user's value.
    EXPECT_EQ(param(*p, "hmfGain").getValue(), 0.5f);
    EXPECT_EQ(param(*p, "bypass").getValue(), 1.0f);
    EXPECT_EQ(p->presetDisplayName(), "Vocal");
    EXPECT_EQ(p->presetTag(), "user:Vocal");

    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hmfGain").getValue(), 0.9f);
    EXPECT_EQ(p->presetTag(), "program:0");
}

TEST(StateUserPreset, AnotherUnitsContentIsRefusedUnchanged)
{
    auto p = statetest::makeProcessor();
    turn(*p, "hfGain", 0.8f);
    juce::XmlElement other("Elsewhere");
    other.createNewChildElement("PARAM")->setAttribute("id", "hfGain");
    EXPECT_FALSE(p->programs().loadUserPreset(other, "X"));
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.8f);
    EXPECT_EQ(p->getUserPresetName(), "");
}

//==================================================================================================
// Host state

class StateRoundTrip : public testing::Test
{
protected:
    std::unique_ptr<Processor> source = statetest::makeProcessor(fivePresets());

    // The order matters. The program is applied over the random values, the user tag then names
    // the result, and only after that is B opened, so A is stored as the other slot. The final
    // turn makes the slots differ and gives B an undo step.
    void SetUp() override
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* prm : source->getParameters())
        {
            const float v = unit(random);
            // A switch may hold 0.3 while the state keeps only on or off, so it is rounded to an
            // end of its range to compare equal after a restore.
            prm->setValueNotifyingHost(prm->isBoolean() ? std::round(v) : v);
        }

        juce::ValueTree mappings("MIDI_MAPPINGS");
        juce::ValueTree map("MAP");
        map.setProperty("cc", 74, nullptr)
            .setProperty("ch", 1, nullptr)
            .setProperty("param", "hfGain", nullptr);
        mappings.appendChild(map, nullptr);
        source->parameterTree.state.appendChild(mappings, nullptr);

        source->setCurrentProgram(3);
        source->applyPresetTag("user:Bright");
        source->setViewProperty("displayOpen", true);
        source->setViewProperty("tracePre", 0);
        source->selectCompareSlot(Slot::B);
        turn(*source, "lfGain", 0.125f);
    }
};

TEST_F(StateRoundTrip, AFreshInstanceGetsEverythingBack)
{
    const auto chunk = statetest::saveState(*source);
    auto restored = statetest::makeProcessor(fivePresets());
    restored->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    const auto& a = source->getParameters();
    const auto& b = restored->getParameters();
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i]->getValue(), b[i]->getValue()) << a[i]->getName(64);

    EXPECT_EQ(restored->getCurrentProgram(), 3);
    EXPECT_EQ(restored->getUserPresetName(), "Bright");
    EXPECT_EQ(restored->getCompareSlot(), Slot::B);
    EXPECT_EQ(restored->getOtherSlot(), source->getOtherSlot());
    EXPECT_TRUE(static_cast<bool>(restored->getViewProperty("displayOpen", false)));
    EXPECT_EQ(static_cast<int>(restored->getViewProperty("tracePre", 5)), 0);

    const auto map = restored->parameterTree.state.getChildWithName("MIDI_MAPPINGS").getChild(0);
    EXPECT_EQ(static_cast<int>(map.getProperty("cc")), 74);
    EXPECT_EQ(map.getProperty("param").toString(), "hfGain");

    // The restored chunk reads as the saved one.
    EXPECT_EQ(statetest::chunkText(statetest::saveState(*restored)), statetest::chunkText(chunk));
}

TEST_F(StateRoundTrip, NeitherSlotCanUndoAfterARestore)
{
    ASSERT_TRUE(source->undoHistory.canUndo());
    const auto chunk = statetest::saveState(*source);
    source->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_FALSE(source->undoHistory.canUndo());
    // A had a step of its own from the program change in SetUp, so its stored history must be
    // cleared as well as the live one.
    source->selectCompareSlot(Slot::A);
    EXPECT_FALSE(source->undoHistory.canUndo());
    EXPECT_FALSE(source->undoHistory.canRedo());
}

TEST_F(StateRoundTrip, GivesBitIdenticalOutput)
{
    const auto chunk = statetest::saveState(*source);
    auto restored = statetest::makeProcessor(fivePresets());
    restored->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    // The random start may have left bypass on, and then equal outputs would say little about the
    // restored settings.
    param(*source, "bypass").setValueNotifyingHost(0.0f);
    param(*restored, "bypass").setValueNotifyingHost(0.0f);

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> a(2, blockSize), b(2, blockSize);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            a.setSample(ch, i, noise(random));
    b.makeCopyOf(a);

    juce::MidiBuffer midi;
    for (auto* p : {source.get(), restored.get()})
        p->prepareToPlay(48000.0, blockSize);
    for (int block = 0; block < 4; ++block)
    {
        source->processBlock(a, midi);
        restored->processBlock(b, midi);
    }
    // Compares bytes, not values, so even 0.0 against -0.0 would count as a difference.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(
            std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), sizeof(float) * blockSize), 0);
}

TEST(StateRestore, CompareWithoutOtherLeavesTheOtherSlotEmpty)
{
    auto p = statetest::makeProcessor();
    p->selectCompareSlot(Slot::B);
    // Renaming the tags hides the other slot from the restore while the XML stays well formed. The
    // opening tag is matched without its closing bracket, since attributes may follow the name.
    const auto text = statetest::chunkText(statetest::saveState(*p))
                          .replace("<OTHER", "<IGNORED")
                          .replace("</OTHER>", "</IGNORED>");
    const auto chunk = statetest::wrap(text);
    p->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    // The processor had A stored before the restore, so an empty slot shows that the old one was
    // dropped, not kept.
    EXPECT_TRUE(p->getOtherSlot().values.empty());
    EXPECT_EQ(p->getCompareSlot(), Slot::B);

    turn(*p, "hfGain", 0.9f);
    p->selectCompareSlot(Slot::A); // the first visit starts from the current settings
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f);
}

//==================================================================================================
// Compare

TEST(StateCompare, ABAKeepsABypassChangeMadeOnB)
{
    auto p = statetest::makeProcessor();
    turn(*p, "hfGain", 0.8f);
    p->selectCompareSlot(Slot::B);
    turn(*p, "hfGain", 0.2f);
    turn(*p, "bypass", 1.0f);
    p->selectCompareSlot(Slot::A);
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.8f);
    // bypass belongs to neither slot, so switching must not turn it back to what it was when A was
    // left.
    EXPECT_EQ(param(*p, "bypass").getValue(), 1.0f);
    p->selectCompareSlot(Slot::B);
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.2f);
}

TEST(StateCompare, EachSlotKeepsItsOwnUndo)
{
    auto p = statetest::makeProcessor();
    turn(*p, "hfGain", 0.8f);
    p->selectCompareSlot(Slot::B);
    EXPECT_TRUE(p->undoHistory.copyStacks().undo.empty());
    turn(*p, "lfGain", 0.3f);
    p->selectCompareSlot(Slot::A);
    // The last change was to lfGain on B, but undo on A goes back over A's own step, from 0.8 to
    // 0.5.
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.5f);
}

TEST(StateCompare, CopyWhileOnAGivesBAsSettingsWithItsOldOnesOneUndoAway)
{
    auto p = statetest::makeProcessor();
    p->selectCompareSlot(Slot::B);
    turn(*p, "hfGain", 0.2f);
    p->selectCompareSlot(Slot::A);
    turn(*p, "hfGain", 0.9f);
    // A is live, so the copy goes into B's stored settings and has to put its undo step on B's
    // stored history, where the undo below finds it.
    p->copyAToB();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f); // nothing audible
    p->selectCompareSlot(Slot::B);
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f);
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.2f);
}

TEST(StateCompare, CopyWhileOnBIsOneUndoStepOfB)
{
    auto p = statetest::makeProcessor();
    turn(*p, "hfGain", 0.9f);
    p->selectCompareSlot(Slot::B);
    turn(*p, "hfGain", 0.2f);
    turn(*p, "bypass", 1.0f);
    const auto stepsBefore = p->undoHistory.copyStacks().undo.size();
    p->copyAToB();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.9f);
    // A was left with bypass off, so a plain copy of its values would switch it off here.
    EXPECT_EQ(param(*p, "bypass").getValue(), 1.0f);
    EXPECT_EQ(p->undoHistory.copyStacks().undo.size(), stepsBefore + 1);
    p->undoHistory.undo();
    EXPECT_EQ(param(*p, "hfGain").getValue(), 0.2f);
}

// Counts changes of non-parameter state only. The parameter callback is pure virtual in JUCE and
// has to be overridden even though it does nothing here.
struct HostNotices : juce::AudioProcessorListener
{
    int nonParameter = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& d) override
    {
        nonParameter += d.nonParameterStateChanged ? 1 : 0;
    }
};

TEST(StateView, SettingTheStoredValueAgainTellsTheHostNothing)
{
    auto p = statetest::makeProcessor();
    HostNotices notices;
    p->addListener(&notices);
    p->setViewProperty("displayOpen", true);
    p->setViewProperty("displayOpen", true);
    // notices is destroyed before p, because it was declared later, so p has to let go of its
    // pointer first.
    p->removeListener(&notices);
    EXPECT_EQ(notices.nonParameter, 1);
    EXPECT_TRUE(static_cast<bool>(p->getViewProperty("displayOpen", false)));
    EXPECT_EQ(static_cast<int>(p->getViewProperty("missing", 3)), 3);
}

} // namespace
