/*
 * Exercises the editor's menus, shortcuts and alerts by calling the editor directly instead of
 * clicking. A menu test builds a menu, flattens it into Item rows with items(), finds a row by its
 * text and, where a choice matters, passes an id to chooseMainItem or chooseSettingsItem. Preset
 * files have to be on disk before buildMainMenu runs, because the tests then read the file list
 * and the ids that go with that build. Several tests also check that the id ranges of presets,
 * actions, window sizes and notices stay apart, since an id is all that a choice hands back to the
 * editor.
 */
#include "EditorFixture.h"

#include "client/hw/state/HwPresetFile.h"

#include <thread>
#include <vector>

using editortest::EditorFixture;
using qelmora::hw::Editor;
using qelmora::hw::PresetFile;

namespace
{
// A copy of what the tests need from a menu row. It holds no pointer into the menu, so rows stay
// valid after a temporary menu from buildMainMenu is gone.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
    juce::String subMenu; // the sub-menu holding it; empty at the top
};

// Every item of a menu and of its sub-menus, depth first, sub-menu entries themselves included
// (with id 0).
void collect(const juce::PopupMenu& menu, const juce::String& parent, std::vector<Item>& out)
{
    // The iterator is used without its recursive option, so it stays on one level. The recursion
    // is done by hand because that is the way to know which sub-menu holds a row.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        // Pushed before descending, so a sub-menu's own entry comes right before its contents. The
        // parent is the direct holder's text, not a full path.
        out.push_back({item.itemID, item.text, item.isEnabled, item.isTicked, parent});
        if (item.subMenu != nullptr)
            collect(*item.subMenu, item.text, out);
    }
}

std::vector<Item> items(const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    collect(menu, {}, out);
    return out;
}

// Keeps menu order and the zeros of sub-menu entries, so comparing two results also compares order
// and nesting points.
std::vector<int> ids(const juce::PopupMenu& menu)
{
    std::vector<int> out;
    for (const auto& i : items(menu))
        out.push_back(i.id);
    return out;
}

// Gives the first match in depth-first order, or null. The pointer goes into the vector passed in:
// keep that vector alive, or use the result within the same expression when passing a temporary.
const Item* find(const std::vector<Item>& all, const juce::String& text)
{
    for (const auto& i : all)
        if (i.text == text)
            return &i;
    return nullptr;
}

juce::File presetFolder(Editor&, qelmora::hw::Processor& p)
{
    return PresetFile::ensureDefaultFolder(p.unitSpec.product);
}

// The text character is the low five bits of the key: 'Z' (0x5a) and 'z' (0x7a) both give 0x1a, so
// the case of the letter survives in the key code alone.
juce::KeyPress ctrl(int key, int moreModifiers = 0)
{
    // As X11 delivers it: the control character as text, the key code from the key itself.
    return juce::KeyPress(key,
                          juce::ModifierKeys(juce::ModifierKeys::commandModifier | moreModifiers),
                          static_cast<juce::juce_wchar>(key & 0x1f));
}
} // namespace

TEST_F(EditorFixture, UserPresetsAreListedInNaturalOrderIgnoringCase)
{
    const auto folder = presetFolder(*editor, *processor);
    // Stops the test before it writes anything if the preset folder does not lie under the test's
    // own home.
    ASSERT_TRUE(folder.isAChildOf(home.path()));
    const auto ext = processor->unitSpec.product.presetExtension;
    // The names tell the orderings apart: a plain character comparison would put "Preset 10"
    // before "preset 9", both for the capital P and for '1' coming before '9'.
    for (const auto* name : {"Preset 10", "preset 9", "Air"})
        ASSERT_TRUE(folder.getChildFile(juce::String(name) + ext).create().wasOk());
    // Lacks the preset extension, so it must not show up; the count of 3 below would become 4.
    folder.getChildFile("notes.txt").create();

    const auto all = items(editor->buildMainMenu(true));
    std::vector<juce::String> user;
    for (const auto& i : all)
        if (i.subMenu == "User")
            user.push_back(i.text);
    EXPECT_EQ(user, (std::vector<juce::String>{"Air", "preset 9", "Preset 10"}));
    ASSERT_EQ(editor->getUserPresetFiles().size(), 3);
    EXPECT_EQ(editor->getUserPresetFiles()[1].getFileNameWithoutExtension(), "preset 9");
    // A preset's id is the first preset id plus its index in the sorted list: "preset 9" is at
    // index 1, after "Air".
    EXPECT_EQ(find(all, "preset 9")->id, Editor::firstUserPresetItem + 1);
}

TEST_F(EditorFixture, WithoutUserPresetsTheUserMenuSaysSoAndInitIsTicked)
{
    const auto all = items(editor->buildMainMenu(true));
    // The placeholder is a disabled row, so the User sub-menu is not empty yet offers nothing to
    // choose.
    const auto* none = find(all, "No saved presets yet");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->subMenu, "User");
    EXPECT_FALSE(none->enabled);
    EXPECT_TRUE(editor->getUserPresetFiles().isEmpty());

    const auto* init = find(all, "Init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->subMenu, "");
    EXPECT_EQ(init->id, 1);
    EXPECT_TRUE(init->ticked);
}

TEST_F(EditorFixture, PresetKeyMenuIsTheMainMenuWithoutItsActions)
{
    auto full = ids(editor->buildMainMenu(true));
    const auto presets = ids(editor->buildMainMenu(false));
    // Erasing keeps the remaining order, so this also fails if the two menus list the same presets
    // in a different order. Ids 20001 to 20008 are the action rows checked below.
    full.erase(
        std::remove_if(full.begin(), full.end(), [](int id) { return id >= 20001 && id <= 20008; }),
        full.end());
    EXPECT_EQ(full, presets);

    const auto all = items(editor->buildMainMenu(true));
    // Built from its code point because a plain char literal given to juce::String is expected to
    // be ASCII.
    const juce::String ellipsis = juce::String::charToString(0x2026);
    for (const auto& [id, text] :
         std::vector<std::pair<int, juce::String>>{{20001, "Reset to default"},
                                                   {20002, "Save preset" + ellipsis},
                                                   {20003, "Load preset" + ellipsis},
                                                   {20004, "Open presets folder"},
                                                   {20005, "MIDI Learn"},
                                                   {20006, "Clear all MIDI mappings"},
                                                   {20007, "Check for updates" + ellipsis},
                                                   {20008, "Manual"}})
    {
        const auto* item = find(all, text);
        ASSERT_NE(item, nullptr) << text;
        EXPECT_EQ(item->id, id);
    }
    EXPECT_FALSE(find(all, "Clear all MIDI mappings")->enabled); // no mappings yet
    EXPECT_FALSE(find(all, "Manual")->enabled);                  // no manual address in this build
}

TEST_F(EditorFixture, MoreThanTenThousandUserPresetsAreCutAndTheCutIsShown)
{
    const auto folder = presetFolder(*editor, *processor);
    const auto ext = processor->unitSpec.product.presetExtension;
    // The inclusive bound creates one file more than the limit, the smallest number that forces a
    // cut.
    for (int i = 0; i <= Editor::maxUserPresets; ++i)
        folder.getChildFile("p" + juce::String(i) + ext).create();
    const auto all = items(editor->buildMainMenu(true));
    EXPECT_EQ(editor->getUserPresetFiles().size(), Editor::maxUserPresets);
    EXPECT_TRUE(editor->userPresetListCut());
    int highest = 0;
    for (const auto& i : all)
        if (i.subMenu == "User")
            highest = std::max(highest, i.id);
    // Preset ids grow with the index, so an uncapped list would run into the action ids and
    // choosing a preset could trigger an action such as the reset.
    EXPECT_LT(highest, Editor::resetItem);
    EXPECT_NE(find(all, "Only the first 10000 presets are listed"), nullptr);
}

TEST_F(EditorFixture, WindowSizeItemsScaleTheBaseSizeAndTickTheCurrentOne)
{
    // A size id is 100 plus the percentage: 225 means 125 %, so 1200 x 760 becomes 1500 x 950.
    editor->chooseSettingsItem(225);
    EXPECT_EQ(editor->getWidth(), 1500);
    EXPECT_EQ(editor->getHeight(), 950);
    const auto all = items(editor->buildSettingsMenu());
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
             {175, "75 %"}, {200, "100 %"}, {225, "125 %"}, {250, "150 %"}, {300, "200 %"}})
    {
        const auto* item = find(all, text);
        ASSERT_NE(item, nullptr) << text;
        EXPECT_EQ(item->id, id);
        EXPECT_EQ(item->subMenu, "Window size");
        // Compared for all five sizes, so a tick left on another size fails as well as a missing
        // one.
        EXPECT_EQ(item->ticked, id == 225) << text;
    }
    // Ids near the sizes that are not sizes do nothing.
    editor->chooseSettingsItem(226);
    // Read as sizes, 226 would be 126 % and 101 would be 1 %. The width staying at 1500 shows that
    // ids are matched against the offered sizes, not just converted.
    editor->chooseSettingsItem(101);
    EXPECT_EQ(editor->getWidth(), 1500);
}

TEST_F(EditorFixture, SettingsMenuHasTheNoticesItemUnderAnIdOfItsOwn)
{
    const auto all = items(editor->buildSettingsMenu());
    const auto* notices = find(all, "Third-party notices" + juce::String::charToString(0x2026));
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->id, Editor::noticesItem);
    // 175 is the lowest size id, so staying below it keeps this item from being taken for a window
    // size.
    EXPECT_LT(notices->id, 175);
    const auto* about = find(all, "About QM-L2" + juce::String::charToString(0x2026));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->id, Editor::aboutItem);
    const auto* version = find(all, "Version " + processor->unitSpec.product.version);
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->enabled);
}

struct KeyCase
{
    // Also becomes the test's name suffix, so it has to be unique and limited to characters
    // GoogleTest accepts there.
    const char* name;
    int key;
    // Added to the command modifier by ctrl(); 0 means that modifier alone.
    int modifiers;
    // The expected result of keyPressed: false leaves the key for others to handle.
    bool handled;
    int effect; // -1 undone, +1 redone, 0 nothing
};

class EditorKeys : public EditorFixture, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(EditorKeys, ShortcutsGoByKeyCodeAndModifiers)
{
    const auto& c = GetParam();
    auto& hf = statetest::param(*processor, "hfGain");
    const auto start = hf.getValue();
    // Makes the one undoable step. An undo case must return to the start value; a redo case first
    // undoes the step here and must get back to 0.9.
    statetest::turn(*processor, "hfGain", 0.9f);
    if (c.effect > 0)
        processor->undoHistory.undo(); // something to redo
    const auto before = hf.getValue();

    EXPECT_EQ(editor->keyPressed(ctrl(c.key, c.modifiers)), c.handled) << c.name;
    if (c.effect < 0)
        EXPECT_FLOAT_EQ(hf.getValue(), start) << c.name;
    else if (c.effect > 0)
        EXPECT_FLOAT_EQ(hf.getValue(), 0.9f) << c.name;
    else
        EXPECT_FLOAT_EQ(hf.getValue(), before) << c.name;
}

// Redo has two shortcuts, with Shift+Z and with Y. An additional Alt on Z or Shift on Y makes the
// key unhandled, and the parameter must then keep its value.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorKeys,
    testing::Values(KeyCase{"CtrlZ", 'Z', 0, true, -1}, KeyCase{"CtrlLowerZ", 'z', 0, true, -1},
                    KeyCase{"CtrlShiftZ", 'Z', juce::ModifierKeys::shiftModifier, true, 1},
                    KeyCase{"CtrlY", 'Y', 0, true, 1},
                    KeyCase{"CtrlAltZ", 'Z', juce::ModifierKeys::altModifier, false, 0},
                    KeyCase{"CtrlShiftY", 'Y', juce::ModifierKeys::shiftModifier, false, 0},
                    KeyCase{"CtrlX", 'X', 0, false, 0}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST_F(EditorFixture, ZWithoutTheCommandModifierIsPassedOn)
{
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('z', juce::ModifierKeys(), 'z')));
}

TEST_F(EditorFixture, EscapeEndsLearningAndIsPassedOnOtherwise)
{
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    // Outside learn mode the editor must not swallow Escape.
    EXPECT_FALSE(editor->keyPressed(escape));
    processor->midiLearn.setLearnMode(true);
    // Arming a parameter as well shows that Escape drops the pending assignment, not just the
    // mode: the state must be idle afterwards.
    processor->midiLearn.armFor("hfGain");
    EXPECT_TRUE(editor->keyPressed(escape));
    EXPECT_FALSE(processor->midiLearn.isLearnMode());
    EXPECT_EQ(processor->midiLearn.getState(), qelmora::hw::MidiLearn::State::idle);
}

TEST_F(EditorFixture, AFailedLoadShowsItsMessageInAnAlert)
{
    // The file was never created, so the load fails; the result is false and the reason goes to an
    // alert with a single button.
    EXPECT_FALSE(editor->loadPresetFile(home.path().getChildFile("missing.ombrixpreset")));
    auto* alert = editor->getOpenAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "The preset was not loaded");
    EXPECT_EQ(alert->getNumButtons(), 1);
}

TEST_F(EditorFixture, ASavedPresetLoadsBackFromTheUserMenu)
{
    const auto file = presetFolder(*editor, *processor).getChildFile("Bright.ombrixpreset");
    statetest::turn(*processor, "hfGain", 0.8f);
    ASSERT_TRUE(editor->savePresetFile(file));
    // Moves the value away from the saved 0.8, so finding 0.8 later can only come from the load.
    statetest::turn(*processor, "hfGain", 0.2f);

    const auto all = items(editor->buildMainMenu(true));
    const auto* bright = find(all, "Bright");
    ASSERT_NE(bright, nullptr);
    editor->chooseMainItem(bright->id);
    EXPECT_FLOAT_EQ(statetest::param(*processor, "hfGain").getValue(), 0.8f);
    EXPECT_TRUE(find(items(editor->buildMainMenu(true)), "Bright")->ticked);
    EXPECT_FALSE(find(items(editor->buildMainMenu(true)), "Init")->ticked);

    // A result for a file that is no longer listed is ignored.
    file.deleteFile();
    // Rebuilding empties the preset list. The pointer still refers to the first menu's rows, so
    // its id now lies past the end of the list and choosing it must leave 0.3 in place.
    editor->buildMainMenu(true);
    statetest::turn(*processor, "hfGain", 0.3f);
    editor->chooseMainItem(bright->id);
    EXPECT_FLOAT_EQ(statetest::param(*processor, "hfGain").getValue(), 0.3f);
}

// Needs no editor, as the check is a static function. A query and a fragment pass; other schemes,
// a missing host, quotes, spaces and shell characters such as $( ) do not.
TEST(EditorManualAddress, OnlyPlainHttpsAddressesAreOpened)
{
    for (const auto& [address, ok] :
         std::vector<std::pair<const char*, bool>>{{"https://qelmora.example/manual", true},
                                                   {"https://qelmora.example/m?x=1#p", true},
                                                   {"http://qelmora.example/manual", false},
                                                   {"file:///etc/passwd", false},
                                                   {"https://", false},
                                                   {"https://a.example/$(reboot)", false},
                                                   {"https://a.example/\"; rm -rf ~", false},
                                                   {"javascript:alert(1)", false},
                                                   {"", false}})
        EXPECT_EQ(Editor::isOpenableManualAddress(address), ok) << address;
}

TEST_F(EditorFixture, AboutNamesTheModelVersionAndMaker)
{
    editor->addToDesktop(0); // the overlay takes the keyboard focus: it must be on screen
    editor->setVisible(true);
    editor->chooseSettingsItem(Editor::aboutItem);
    auto* alert = editor->getOpenAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "QM-L2");
    editor->chooseSettingsItem(Editor::noticesItem);
    EXPECT_TRUE(editor->getNotices().isVisible());
    // Compared in the editor's own coordinates: the notices cover the whole editor.
    EXPECT_EQ(editor->getNotices().getBounds(), editor->getLocalBounds());
}

TEST_F(EditorFixture, CheckForUpdatesStartsTheCheckerAndTheEditorStillClosesAtOnce)
{
    editor->addToDesktop(0);
    editor->setVisible(true);
    EXPECT_EQ(editor->getUpdateChecker().getState(), qelmora::update::UpdateChecker::hidden);
    editor->chooseMainItem(Editor::updatesItem);
    // Checked without running messages in between, so the state has to change within the call
    // itself.
    EXPECT_NE(editor->getUpdateChecker().getState(), qelmora::update::UpdateChecker::hidden);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    // Closing may wait for the checker up to its stop limit; the extra 1000 ms allows for the rest
    // of the teardown.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start,
              qelmora::update::UpdateChecker::stopWaitMs + 1000.0);
}
