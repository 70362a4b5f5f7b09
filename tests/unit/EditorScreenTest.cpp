// The editor in a real window on the virtual display: the menus it opens at every window size,
// and the sizes it takes on a screen too small for the largest.

#include "EditorFixture.h"
#include "FaceUiSupport.h"

#include <cmath>

namespace
{
using editortest::EditorFixture;
using qelmora::hw::EditorGeometry;

// The open popup menu's window, or null.
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent(i); c->isShowing() && c->getName() == "menu")
            return c;
    return nullptr;
}

// The tallest item of a menu window, in screen pixels: a plain item, as the framework places
// the items as children of the window.
int tallestItemOnScreen(juce::Component& menuWindow)
{
    int tallest = 0;
    for (auto* item : menuWindow.getChildren())
        if (item->isVisible())
            tallest = std::max(tallest, item->getScreenBounds().getHeight());
    return tallest;
}

juce::Rectangle<int> screenOf(juce::Component& c)
{
    return juce::Desktop::getInstance()
        .getDisplays()
        .getDisplayForRect(c.getScreenBounds())
        ->userArea;
}

struct MenuCase
{
    double scale;
    const char* key; // a menu bar key, or "learn" for a control's right-click menu
};

class EditorMenuScale : public EditorFixture, public testing::WithParamInterface<MenuCase>
{
};

// Every menu is scaled once, by the window's scale, whatever it was opened from.
TEST_P(EditorMenuScale, MenusOpenWithTheItemHeightOfTheWindowScaleInsideTheScreen)
{
    const auto [scale, key] = GetParam();
    const auto size = editor->getGeometry().sizeAt(scale);
    qmtest::DesktopWindow window(*editor, size.getWidth(), size.getHeight());
    // Set again once shown: a window larger than the screen is fitted to it when it opens.
    window.top().setSize(size.getWidth(), size.getHeight());
    editor->setSize(size.getWidth(), size.getHeight());
    ASSERT_EQ(editor->getWidth(), size.getWidth());
    qmtest::pumpMessages(50);

    const auto s = static_cast<float>(scale);
    if (juce::String(key) == "learn")
    {
        // The first faceplate control that offers a learn menu.
        auto* face = editor->getFaceplate();
        for (auto* control : face->getChildren())
        {
            const auto at =
                window.top().getLocalPoint(control, control->getLocalBounds().getCentre());
            juce::Desktop::setMousePosition(window.top().localPointToGlobal(at));
            window.click(at.toFloat(), juce::ModifierKeys::rightButtonModifier);
            qmtest::pumpMessages(200);
            if (openMenuWindow() != nullptr)
                break;
        }
    }
    else
    {
        const auto area = editor->getMenuBar().keyArea(key);
        window.click(area.getCentre() * s);
        qmtest::pumpMessages(200);
    }

    auto* menu = openMenuWindow();
    ASSERT_NE(menu, nullptr) << key;
    qmtest::saveArtefact(menu->createComponentSnapshot(menu->getLocalBounds()),
                         juce::String("editor-menu-") + key + "-" + juce::String(scale));
    EXPECT_EQ(tallestItemOnScreen(*menu), EditorGeometry::nearest(28.0 * scale)) << key;
    EXPECT_TRUE(screenOf(*menu).contains(menu->getScreenBounds()))
        << key << " at " << menu->getScreenBounds().toString();

    juce::PopupMenu::dismissAllActiveMenus();
    qmtest::pumpMessages(100);
}

std::vector<MenuCase> menuCases()
{
    std::vector<MenuCase> cases;
    for (const auto scale : {0.75, 1.25, 1.5, 2.0})
        for (const auto* key : {"MENU", "PRESET", "MIDI", "SETTINGS", "learn"})
            cases.push_back({scale, key});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorMenuScale, testing::ValuesIn(menuCases()),
                         [](const testing::TestParamInfo<MenuCase>& p) {
                             return std::string(p.param.key) + "_" +
                                    std::to_string(static_cast<int>(p.param.scale * 100));
                         });

// The screen of the test run is 1920 x 1200: 200 % (2400 x 1520) does not fit it.
TEST_F(EditorFixture, WindowSizeMenuOffersOnlySizesThatFitTheScreen)
{
    const auto room = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_LT(room.getHeight(), 1520) << "this test wants a screen smaller than 200 %";

    const auto settings = editor->buildSettingsMenu();
    juce::PopupMenu sizes;
    for (juce::PopupMenu::MenuItemIterator it(settings); it.next();)
        if (it.getItem().text == "Window size")
            sizes = *it.getItem().subMenu;
    int offered = 0;
    for (juce::PopupMenu::MenuItemIterator it(sizes); it.next();)
    {
        const auto& item = it.getItem();
        const auto k = (item.itemID - 100) / 100.0;
        const auto size = editor->getGeometry().sizeAt(k);
        const auto fits =
            size.getWidth() <= room.getWidth() && size.getHeight() <= room.getHeight();
        EXPECT_EQ(item.isEnabled, fits || k <= 1.0) << item.text;
        offered += item.isEnabled ? 1 : 0;
    }
    EXPECT_GE(offered, 3); // 75, 100 and 125 % fit any screen this test runs on

    // Chosen anyway (a stale menu), a size that does not fit is not applied.
    editor->chooseSettingsItem(300);
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_LE(editor->getConstrainer()->getMaximumHeight(), room.getHeight());
}

// A host that restores the size it had on a larger screen: the editor opens at the largest size
// that fits, and every key of its menu bar is on the screen.
TEST_F(EditorFixture, ASizeRestoredFromALargerScreenIsFittedWhenTheWindowOpens)
{
    editor->setSize(2400, 1520);
    qmtest::DesktopWindow window(*editor, 2400, 1520);
    qmtest::pumpMessages(50);

    const auto room = screenOf(*editor);
    EXPECT_LE(editor->getWidth(), room.getWidth());
    EXPECT_LE(editor->getHeight(), room.getHeight());
    EXPECT_GT(editor->getWidth(), 1200); // as large as fits, not the base size
    EXPECT_NEAR(static_cast<double>(editor->getWidth()) / editor->getHeight(), 1200.0 / 760.0,
                0.01);
    auto& bar = editor->getMenuBar();
    for (const auto& key : qelmora::hw::MenuBar::keyNames())
    {
        const auto area = bar.keyArea(key);
        if (area.isEmpty())
            continue;
        const auto onScreen = bar.localAreaToGlobal(area).getSmallestIntegerContainer();
        EXPECT_TRUE(room.contains(onScreen)) << key << " at " << onScreen.toString();
    }
}
} // namespace
