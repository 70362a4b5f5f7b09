/*
 * Tests the overlay that shows the third-party notices, from its layout arithmetic up to real
 * clicks, keys and a popup menu. The overlay and menu tests build an Editor, which lays the hidden
 * overlay over a grey component in a desktop window. Opening shows the overlay with its text view
 * and close button; dismissing hides it at once but frees those two through a posted message, so a
 * test of the freeing has to pump messages first. The resource and text tests compare the
 * compiled-in bytes with the file in the source tree and check how that file is built up.
 */
#include "client/hw/look/HwLookAndFeel.h"
#include "client/notices/NoticesOverlay.h"

#include "FaceUiSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace QelNoticesData
{
extern const char* namedResourceList[];
extern const char* originalFilenames[];
// Without extern, a const int at namespace scope has internal linkage and could not refer to the
// one defined with the table.
extern const int namedResourceListSize;
// The lookup takes the identifier form of the name, THIRDPARTYNOTICES_txt, not the file name. A
// miss returns null and sets the size to 0.
const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);
const char* getNamedResourceOriginalFilename(const char* resourceName);
} // namespace QelNoticesData

namespace
{
using qelnotices::Overlay;

// Read from the source tree at run time, so the tests need the tree at QM_SOURCE_DIR. A file that
// cannot be read gives an empty string and no error, which is why ShowsTheCompiledInText checks
// for text before it compares.
juce::String committedNotices()
{
    return juce::File(QM_SOURCE_DIR)
        .getChildFile("resources/THIRD-PARTY-NOTICES.txt")
        .loadFileAsString();
}

struct Geometry
{
    int width, height;
    juce::Rectangle<int> card;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Geometry. Without it a failing case is printed as raw bytes.
void PrintTo(const Geometry& g, std::ostream* os)
{
    *os << g.width << "x" << g.height;
}

class NoticesCard : public testing::TestWithParam<Geometry>
{
};

// The card is the parent less 20 on each side, held between 200 x 160 and 720 x 560, then centred.
// A 1200 x 760 parent gives 720 x 560 at ((1200 - 720) / 2, (760 - 560) / 2) = (240, 100). A 100 x
// 100 parent gets the least size, so x is (100 - 200) / 2 = -50.
TEST_P(NoticesCard, CentredWithinItsLimits)
{
    EXPECT_EQ(Overlay::cardBounds({0, 0, GetParam().width, GetParam().height}), GetParam().card);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NoticesCard,
                         testing::Values(Geometry{1200, 760, {240, 100, 720, 560}},
                                         Geometry{760, 600, {20, 20, 720, 560}},
                                         Geometry{300, 250, {20, 20, 260, 210}},
                                         // Smaller than the card's least size: it overhangs.
                                         Geometry{100, 100, {-50, -30, 200, 160}},
                                         Geometry{2400, 1600, {840, 520, 720, 560}}));

// An editor-sized parent with the editor's look, the overlay over all of it, on the desktop.
struct Editor
{
    explicit Editor(int w = 1200, int h = 760) : window(content, w, h)
    {
        content.setLookAndFeel(&lookAndFeel);
        overlay.setWantsKeyboardFocus(true);
        overlay.setInterceptsMouseClicks(true, true);
        // Added without being made visible: the overlay stays hidden until a test opens it.
        content.addChildComponent(overlay);
        overlay.setBounds(0, 0, w, h);
        overlay.card = lookAndFeel.theme.card;
        overlay.ink = lookAndFeel.theme.cardInk;
        overlay.button = lookAndFeel.theme.accent;
        overlay.textBg = lookAndFeel.theme.window;
    }

    // Runs before the members are destroyed, so the content lets go of the overlay and the look
    // while both still exist.
    ~Editor()
    {
        content.removeChildComponent(&overlay);
        content.setLookAndFeel(nullptr);
    }

    struct Content : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff808080)); }
    };

    // Members are destroyed in reverse order: the window goes before the content it shows, and the
    // look goes last because the content uses it.
    qelmora::hw::LookAndFeel lookAndFeel{qmtest::unitTheme()};
    Content content;
    Overlay overlay;
    qmtest::DesktopWindow window;
};

TEST(NoticesOverlay, LaysOutCardButtonAndViewInTheEditor)
{
    Editor editor;
    editor.overlay.open();
    ASSERT_NE(editor.overlay.getView(), nullptr);
    ASSERT_NE(editor.overlay.getCloseButton(), nullptr);
    // The card is (240, 100, 720, 560), so its right edge is 960 and its bottom 660. The button
    // ends 16 short of the right edge (848 + 96 = 944) and 18 above the bottom (614 + 28 = 642).
    EXPECT_EQ(editor.overlay.getCloseButton()->getBounds(), juce::Rectangle<int>(848, 614, 96, 28));
    // The view is inset 16 at the sides and starts 44 below the card's top, leaving 56 under it
    // for the button: 720 - 32 = 688 wide and 560 - 44 - 56 = 460 high.
    EXPECT_EQ(editor.overlay.getView()->getBounds(), juce::Rectangle<int>(256, 144, 688, 460));
    EXPECT_TRUE(editor.overlay.isVisible());
    EXPECT_TRUE(editor.overlay.getView()->isReadOnly());
    EXPECT_EQ(editor.overlay.getCloseButton()->getButtonText(), "Close");
}

TEST(NoticesOverlay, SmallEditorGivesASmallCard)
{
    Editor editor(300, 250);
    editor.overlay.open();
    ASSERT_NE(editor.overlay.getView(), nullptr);
    // The same insets on the card (20, 20, 260, 210): 260 - 32 = 228 wide and 210 - 100 = 110
    // high.
    EXPECT_EQ(editor.overlay.getView()->getBounds(), juce::Rectangle<int>(36, 64, 228, 110));
}

TEST(NoticesOverlay, ShowsTheCompiledInText)
{
    Editor editor;
    editor.overlay.open();
    ASSERT_NE(editor.overlay.getView(), nullptr);
    const auto expected = committedNotices();
    ASSERT_TRUE(expected.isNotEmpty());
    EXPECT_EQ(editor.overlay.getView()->getText(), expected);
    // With the caret at 0 the reader starts at the beginning of the text.
    EXPECT_EQ(editor.overlay.getView()->getCaretPosition(), 0);
}

TEST(NoticesOverlay, ReopenedBeforeTheDeferredFreeKeepsItsView)
{
    Editor editor;
    editor.overlay.open();
    auto* first = editor.overlay.getView();
    editor.overlay.dismiss();
    EXPECT_FALSE(editor.overlay.isVisible());
    // The free posted by dismiss is still waiting here. When it runs during the pump it has to
    // notice that the overlay is open again and leave the view alone.
    editor.overlay.open();
    qmtest::pumpMessages(50);
    EXPECT_EQ(editor.overlay.getView(), first);
    EXPECT_TRUE(editor.overlay.isVisible());
}

TEST(NoticesOverlay, DismissFreesTheViewLater)
{
    Editor editor;
    editor.overlay.open();
    editor.overlay.dismiss();
    EXPECT_NE(editor.overlay.getView(), nullptr); // not yet: freed through the message queue
    qmtest::pumpMessages(50);
    EXPECT_EQ(editor.overlay.getView(), nullptr);
    EXPECT_EQ(editor.overlay.getCloseButton(), nullptr);

    // And it opens again with a new one.
    editor.overlay.open();
    EXPECT_NE(editor.overlay.getView(), nullptr);
}

TEST(NoticesOverlay, DeferredFreeAfterTheOverlayIsGoneDoesNothing)
{
    // Held by pointer so that the overlay can be destroyed while the posted free is still in the
    // queue.
    auto editor = std::make_unique<Editor>();
    editor->overlay.open();
    editor->overlay.dismiss();
    editor.reset();
    qmtest::pumpMessages(50); // the posted call finds nothing to free
    SUCCEED();
}

TEST(NoticesOverlay, EscapeDismissesOtherKeysPassOn)
{
    Editor editor;
    editor.overlay.open();
    // Returning false tells JUCE that the key was not used, so that it can go on to other
    // components.
    EXPECT_FALSE(editor.overlay.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(editor.overlay.isVisible());
    EXPECT_TRUE(editor.overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(editor.overlay.isVisible());

    // Through the window, with the focus where open put it.
    editor.overlay.open();
    // Focus may arrive some messages after open, so this polls, at most 40 times. Without focus on
    // the overlay the key sent through the window would not test this path.
    for (int i = 0; i < 40 && !editor.overlay.hasKeyboardFocus(false); ++i)
        qmtest::pumpMessages(5);
    ASSERT_TRUE(editor.overlay.hasKeyboardFocus(false));
    editor.window.key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(editor.overlay.isVisible());
}

TEST(NoticesOverlay, ClicksOnTheDimAreaDismissClicksOnTheCardDoNot)
{
    Editor editor;
    editor.overlay.open();
    // The card covers x 240 to 960 and y 100 to 660, and the view starts at y 144, so this point
    // is on the card but above the text.
    editor.window.click({300.0f, 120.0f}); // the title row
    EXPECT_TRUE(editor.overlay.isVisible());
    editor.window.click({600.0f, 400.0f}); // the text
    EXPECT_TRUE(editor.overlay.isVisible());
    editor.window.click({100.0f, 400.0f}); // left of the card
    EXPECT_FALSE(editor.overlay.isVisible());

    editor.overlay.open();
    // The overlay sits at (0, 0) in the content, so the button's bounds serve as window
    // coordinates: its centre is (896, 628). This dismissal starts inside the button's own click,
    // so the button must outlive it; the free comes with the pump below.
    editor.window.click(editor.overlay.getCloseButton()->getBounds().getCentre().toFloat());
    EXPECT_FALSE(editor.overlay.isVisible());
    qmtest::pumpMessages(50);
    EXPECT_EQ(editor.overlay.getView(), nullptr);
}

TEST(NoticesOverlay, DrawnOverTheEditor)
{
    Editor editor;
    editor.overlay.open();
    // At scale 1 and from the origin, pixel positions in the image equal the layout coordinates
    // used above.
    const auto image = editor.window.top().createComponentSnapshot({0, 0, 1200, 760}, true, 1.0f);
    qmtest::saveArtefact(image, "notices-overlay");

    // The editor dimmed to 45 % of its grey outside the card.
    const auto dimmed = image.getPixelAt(100, 400);
    // Black at 0.55 alpha leaves 0.45 of the grey: 128 * 0.45 is about 58 per channel. The
    // tolerance of 4 allows for rounding in the blend.
    EXPECT_TRUE(qmtest::near(
        dimmed, juce::Colour(0xff808080).overlaidWith(juce::Colours::black.withAlpha(0.55f)), 4))
        << qmtest::hex(dimmed);
    // This point is left of the view (x 256) and below it (y 604) but still inside the card, so
    // nothing is drawn there but the card's own colour.
    EXPECT_TRUE(qmtest::near(image.getPixelAt(250, 620), editor.lookAndFeel.theme.card, 2));
    // Title ink in the title row, text ink in the view.
    EXPECT_GT(qmtest::countBrighter(image, {256, 100, 300, 40}, 0.6f), 20);
    EXPECT_GT(qmtest::countBrighter(image, {256, 144, 688, 200}, 0.6f), 100);
}

TEST(NoticesResource, TableServesTheCommittedFile)
{
    ASSERT_EQ(QelNoticesData::namedResourceListSize, 1);
    EXPECT_STREQ(QelNoticesData::namedResourceList[0], "THIRDPARTYNOTICES_txt");
    EXPECT_STREQ(QelNoticesData::originalFilenames[0], "THIRD-PARTY-NOTICES.txt");
    EXPECT_STREQ(QelNoticesData::getNamedResourceOriginalFilename("THIRDPARTYNOTICES_txt"),
                 "THIRD-PARTY-NOTICES.txt");

    // Starts at a value no lookup could return, so a size left unset fails the comparison with the
    // file.
    int size = -1;
    const char* data = QelNoticesData::getNamedResource("THIRDPARTYNOTICES_txt", size);
    ASSERT_NE(data, nullptr);
    const auto file = juce::File(QM_SOURCE_DIR).getChildFile("resources/THIRD-PARTY-NOTICES.txt");
    EXPECT_EQ(static_cast<juce::int64>(size), file.getSize());
    EXPECT_EQ(juce::String::fromUTF8(data, size), committedNotices());

    // Near misses: the file name in place of the identifier, the wrong case, and a name cut short.
    // The match has to be exact.
    for (const char* miss :
         {"", "THIRD-PARTY-NOTICES.txt", "thirdpartynotices_txt", "THIRDPARTYNOTICES"})
    {
        // Set to something other than 0 first, to prove that a miss writes the size.
        size = 7;
        EXPECT_EQ(QelNoticesData::getNamedResource(miss, size), nullptr) << miss;
        EXPECT_EQ(size, 0);
        EXPECT_EQ(QelNoticesData::getNamedResourceOriginalFilename(miss), nullptr);
    }
    size = 7;
    EXPECT_EQ(QelNoticesData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}

// Every numbered entry of the contents has its section, in order, and the things this build
// contains are all there.
TEST(NoticesText, ContentsMatchTheSections)
{
    const auto text = committedNotices();
    EXPECT_TRUE(text.startsWith("QM-L2 Channel EQ"));
    EXPECT_FALSE(text.contains("\r"));
    // Takes the lines between the heading and the next blank line. If the heading is missing the
    // result is empty, and the size check below stops the test.
    const auto contents = text.fromFirstOccurrenceOf("Contents:\n\n", false, false)
                              .upToFirstOccurrenceOf("\n\n", false, false);
    juce::StringArray entries;
    entries.addLines(contents);
    ASSERT_GE(entries.size(), 7);
    const juce::String rule = juce::String::repeatedString("=", 78);
    int from = 0;
    for (const auto& entry : entries)
    {
        const auto heading = rule + "\n" + entry + "\n" + rule + "\n";
        // The search starts at the previous heading and the hit must lie beyond it, so a section
        // out of order gives -1 and a repeated entry finds the same place again; both fail.
        const int at = text.indexOf(from, heading);
        EXPECT_GT(at, from) << entry;
        // Keeps the last good position when a heading was not found, so one missing section does
        // not disturb the search for the next.
        from = std::max(from, at);
    }
    // The ". " in front ties the name to an entry's number, so a mention later in a line does not
    // count.
    for (const char* item : {"JUCE", "VST3 SDK", "LV2", "libsodium", "curl (libcurl)",
                             "DM Sans typeface", "Roboto Condensed typeface"})
        EXPECT_TRUE(entries.joinIntoString("\n").contains(juce::String(". ") + item)) << item;
    // The licences themselves, not only their names.
    EXPECT_TRUE(text.contains("SIL OPEN FONT LICENSE Version 1.1"));
    EXPECT_TRUE(text.contains("Apache License\n                           Version 2.0"));
    EXPECT_TRUE(text.contains("GPL v3"));
}

TEST(NoticesMenu, ItemOpensTheOverlayWhileItExists)
{
    Editor editor;
    juce::PopupMenu menu;
    qelnotices::addMenuItem(menu, editor.overlay, 42);
    qelnotices::addMenuItem(menu, editor.overlay);
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    // Refers to the item inside the menu, not to the iterator, so it stays usable after the next
    // call to next() as long as the menu is not changed.
    const auto& withId = items.getItem();
    EXPECT_EQ(withId.text, juce::String::fromUTF8("Third-party notices\xe2\x80\xa6"));
    EXPECT_EQ(withId.itemID, 42);
    ASSERT_TRUE(items.next());
    const auto& withAction = items.getItem();
    EXPECT_NE(withAction.itemID, 0); // an item of id 0 could never be chosen

    ASSERT_TRUE(withId.action != nullptr);
    withId.action();
    EXPECT_TRUE(editor.overlay.isVisible());
}

TEST(NoticesMenu, ItemAfterTheOverlayIsGoneDoesNothing)
{
    std::function<void()> action;
    {
        Editor editor;
        juce::PopupMenu menu;
        qelnotices::addMenuItem(menu, editor.overlay, 7);
        juce::PopupMenu::MenuItemIterator items(menu);
        ASSERT_TRUE(items.next());
        // Copied out, since the menu and the overlay are both gone when the action is called.
        action = items.getItem().action;
    }
    ASSERT_TRUE(action != nullptr);
    action();
    SUCCEED();
}

// Chosen in a real popup menu on the display.
TEST(NoticesMenu, ChosenFromARealMenu)
{
    Editor editor;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&editor.lookAndFeel);
    menu.addItem(1, "Window size");
    qelnotices::addMenuItem(menu, editor.overlay, 900);
    // Neither an item's id nor 0, the result JUCE gives for a menu closed without a choice, so a
    // callback that never ran can be told apart.
    int chosen = -5;
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(&editor.content)
                           .withTargetScreenArea({20, 20, 1, 1}),
                       [&chosen](int result) { chosen = result; });
    qmtest::pumpMessages(200);

    // The menu has a desktop window of its own, found here as a showing component other than the
    // editor's window.
    juce::Component* menuWindow = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i);
            c != &editor.window.top() && c->isShowing())
            menuWindow = c;
    ASSERT_NE(menuWindow, nullptr);

    // Down to the second item and Return, as a user may choose from a menu.
    auto* peer = menuWindow->getPeer();
    ASSERT_NE(peer, nullptr);
    // The first press highlights "Window size", the second the notices item, and Return chooses
    // it.
    for (const int key :
         {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey})
    {
        peer->handleKeyPress(juce::KeyPress(key));
        qmtest::pumpMessages(30);
    }
    qmtest::pumpMessages(100);
    // Both routes must work: the menu's callback gets the id, and the item's own action opens the
    // overlay.
    EXPECT_EQ(chosen, 900);
    EXPECT_TRUE(editor.overlay.isVisible());
    juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace
