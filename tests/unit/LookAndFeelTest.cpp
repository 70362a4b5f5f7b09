/*
 * Checks the measuring, placing and painting methods of the JUCE look-and-feel behind popup menus,
 * buttons, alert boxes and tooltips. Every test builds its own Look, so no scale or colour carries
 * over from one test to the next. Expected sizes are base sizes multiplied by the UI scale, so
 * setUiScale has to run before anything is measured. The drawing tests paint into an image, or
 * snapshot a live component, and compare chosen pixels with the theme's colours within a small
 * tolerance. The popup test also needs a desktop and a running message loop.
 */
#include "client/hw/look/HwLookAndFeel.h"

#include "FaceUiSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qelmora::hw::LookAndFeel;

struct Look
{
    Look() { lookAndFeel.setUiScale(1.0f); }
    LookAndFeel lookAndFeel{qmtest::unitTheme()};
    // Members initialise in the order they are declared, so this reference must stay below
    // lookAndFeel, whose theme it binds to.
    const qelmora::hw::Theme& theme = lookAndFeel.theme;
};

// Whole-pixel sizes expected at one scale. Halves follow juce::roundToInt, which goes to the even
// neighbour: a 9 px separator at 0.5 is 4.5 and gives 4, while a 6 px border at 1.25 is 7.5 and
// gives 8.
struct ScaleCase
{
    float scale;
    int itemHeight;
    int border;
    int separatorHeight;
    int headerHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase. Without it a failing case is reported as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.scale;
}

class LookAndFeelScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(LookAndFeelScale, PopupMeasuresFollowTheEditorScale)
{
    Look look;
    look.lookAndFeel.setUiScale(GetParam().scale);
    int w = 0, h = 0;
    // The fourth argument picks the height: 0 gives the look-and-feel's own item height, a
    // negative value the section header height, and a positive value is kept. Both outputs are
    // overwritten by each call, so w and h can be reused.
    look.lookAndFeel.getIdealPopupMenuItemSize("Save preset", false, 0, w, h);
    EXPECT_EQ(h, GetParam().itemHeight);
    const float textWidth =
        look.theme.font(15.0f * GetParam().scale, true).getStringWidthFloat("Save preset");
    // The room around the text scales along with the font, so at scale 2 the item is the text
    // measured at 30 px plus 142. The sum is rounded once, at the end.
    EXPECT_EQ(w, juce::roundToInt(textWidth + 71.0f * GetParam().scale));
    EXPECT_EQ(look.lookAndFeel.getPopupMenuBorderSize(), GetParam().border);

    look.lookAndFeel.getIdealPopupMenuItemSize("", true, 0, w, h);
    // A separator's width is 50 at all four scales; just its height follows the scale.
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, GetParam().separatorHeight);

    // The framework asks for a section header with a negative height and adds half of it.
    look.lookAndFeel.getIdealPopupMenuItemSize("Window size", false, -1, w, h);
    EXPECT_EQ(h, GetParam().headerHeight);

    // A height the menu asks for stands.
    look.lookAndFeel.getIdealPopupMenuItemSize("Save preset", false, 20, w, h);
    // This runs at each scale, so it also shows that a requested height is not multiplied: at
    // scale 2 the answer is 20, not 40.
    EXPECT_EQ(h, 20);
}

INSTANTIATE_TEST_SUITE_P(Scales, LookAndFeelScale,
                         testing::Values(ScaleCase{1.0f, 28, 6, 9, 16},
                                         ScaleCase{2.0f, 56, 12, 18, 32},
                                         ScaleCase{0.5f, 14, 3, 4, 8},
                                         ScaleCase{1.25f, 35, 8, 11, 20}));

// The accepted range is 0.5 to 3, and values that are not finite fall back to 1.
TEST(LookAndFeel, ScaleIsLimited)
{
    Look look;
    look.lookAndFeel.setUiScale(10.0f);
    EXPECT_EQ(look.lookAndFeel.getUiScale(), 3.0f);
    look.lookAndFeel.setUiScale(0.1f);
    EXPECT_EQ(look.lookAndFeel.getUiScale(), 0.5f);
    // The scale is 0.5 at this point, so reading 1 afterwards proves that NaN resets the scale and
    // does not just leave the old value.
    look.lookAndFeel.setUiScale(std::nanf(""));
    EXPECT_EQ(look.lookAndFeel.getUiScale(), 1.0f);
    // Infinity counts as invalid, not as very large, so the result is 1 and not the upper limit of
    // 3.
    look.lookAndFeel.setUiScale(INFINITY);
    EXPECT_EQ(look.lookAndFeel.getUiScale(), 1.0f);
}

TEST(LookAndFeel, FontsAreTheEmbeddedFaces)
{
    Look look;
    look.lookAndFeel.setUiScale(2.0f);
    // Comparing typeface pointers shows that the theme's own face object is in use; a system font
    // with the same name would not pass.
    EXPECT_EQ(look.lookAndFeel.getPopupMenuFont().getTypefacePtr(), look.theme.sansRegular);
    EXPECT_EQ(look.lookAndFeel.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_EQ(look.lookAndFeel.getAlertWindowTitleFont().getTypefacePtr(), look.theme.sansBold);
    // All heights here are at scale 2, so the title is 17 at scale 1, the message 15 and the alert
    // font 14.
    EXPECT_EQ(look.lookAndFeel.getAlertWindowTitleFont().getHeight(), 34.0f);
    EXPECT_EQ(look.lookAndFeel.getAlertWindowMessageFont().getHeight(), 30.0f);
    EXPECT_EQ(look.lookAndFeel.getAlertWindowFont().getHeight(), 28.0f);
    juce::TextButton button("Cancel");
    // 0.55 of the height, at most 15 scaled.
    EXPECT_FLOAT_EQ(look.lookAndFeel.getTextButtonFont(button, 28).getHeight(), 15.4f);
    // 0.55 of 100 would be 55, so the limit of 15 x 2 = 30 applies. The height of 28 above stays
    // under it with 15.4.
    EXPECT_FLOAT_EQ(look.lookAndFeel.getTextButtonFont(button, 100).getHeight(), 30.0f);
    EXPECT_EQ(look.lookAndFeel.getTextButtonFont(button, 28).getTypefacePtr(), look.theme.sansBold);
}

// A button is primary through its exact text, "Save" or "OK", or through the component ID
// "primary" whatever its text. The match is case-sensitive, so rewording a caption can cost a
// button its accent colour unless the ID is set.
TEST(LookAndFeel, PrimaryButtons)
{
    juce::TextButton save("Save"), ok("OK"), cancel("Cancel"), saveLower("save");
    juce::TextButton primary("Download");
    primary.setComponentID("primary");
    EXPECT_TRUE(LookAndFeel::isPrimary(save));
    EXPECT_TRUE(LookAndFeel::isPrimary(ok));
    EXPECT_TRUE(LookAndFeel::isPrimary(primary));
    EXPECT_FALSE(LookAndFeel::isPrimary(cancel));
    EXPECT_FALSE(LookAndFeel::isPrimary(saveLower));
}

TEST(LookAndFeel, PointingHandOverButtonsOnly)
{
    Look look;
    juce::TextButton button("OK");
    juce::ToggleButton toggle("x");
    juce::Label label;
    const juce::MouseCursor hand(juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ(look.lookAndFeel.getMouseCursorFor(button), hand);
    EXPECT_EQ(look.lookAndFeel.getMouseCursorFor(toggle), hand);
    EXPECT_NE(look.lookAndFeel.getMouseCursorFor(label), hand);
}

TEST(LookAndFeel, RegistersTheThemeColours)
{
    Look look;
    const auto& l = look.lookAndFeel;
    // JUCE's own components ask for colours by ID, so a theme colour reaches them through these
    // registrations. A sample from each group of IDs is compared.
    EXPECT_EQ(l.findColour(juce::PopupMenu::backgroundColourId), look.theme.card);
    EXPECT_EQ(l.findColour(juce::PopupMenu::highlightedBackgroundColourId), look.theme.accent);
    EXPECT_EQ(l.findColour(juce::AlertWindow::outlineColourId), look.theme.cardEdge);
    EXPECT_EQ(l.findColour(juce::TooltipWindow::textColourId), look.theme.cardInk);
    EXPECT_EQ(l.findColour(juce::TextButton::buttonColourId), look.theme.key);
    EXPECT_EQ(l.findColour(juce::ResizableWindow::backgroundColourId), look.theme.window);
}

TEST(LookAndFeelTooltip, TitleAndBody)
{
    Look look;
    EXPECT_EQ(look.lookAndFeel.tooltipLayout("HF Gain").getNumLines(), 1);
    // A line break at the end must not add an empty body line, which would make the tooltip taller
    // than its text.
    EXPECT_EQ(look.lookAndFeel.tooltipLayout("HF Gain\n").getNumLines(), 1);
    const auto layout = look.lookAndFeel.tooltipLayout("HF Gain\n+3.0 dB\nDouble-click for 0.0 dB");
    // This has to be an ASSERT, because getLine(2) below needs the third line to exist.
    ASSERT_EQ(layout.getNumLines(), 3);
    // The title in the card ink, the rest dimmed.
    const auto& title = layout.getLine(0);
    const auto& body = layout.getLine(2);
    // getFirst() on an empty run list returns null, so the run counts are asserted before the
    // pointers are followed.
    ASSERT_GT(title.runs.size(), 0);
    ASSERT_GT(body.runs.size(), 0);
    EXPECT_EQ(title.runs.getFirst()->colour, look.theme.cardInk);
    EXPECT_EQ(title.runs.getFirst()->font.getTypefacePtr(), look.theme.sansBold);
    EXPECT_EQ(body.runs.getFirst()->colour, look.theme.cardInkDim);
    EXPECT_EQ(body.runs.getFirst()->font.getTypefacePtr(), look.theme.sansRegular);
}

TEST(LookAndFeelTooltip, WrapsAtThreeHundredScaled)
{
    Look look;
    const juce::String longText =
        "Title\nA long help text that goes on and on about what this control does to the "
        "sound, far longer than any one line of a tooltip should be.";
    EXPECT_LE(look.lookAndFeel.tooltipLayout(longText).getWidth(), 300.0f);
    // The text holds a single line break, so a third line can come only from wrapping.
    EXPECT_GT(look.lookAndFeel.tooltipLayout(longText).getNumLines(), 2);
    look.lookAndFeel.setUiScale(2.0f);
    EXPECT_LE(look.lookAndFeel.tooltipLayout(longText).getWidth(), 600.0f);
    // Exceeding 300 at scale 2 shows that the wrap limit itself grew to 600, not just the font.
    EXPECT_GT(look.lookAndFeel.tooltipLayout(longText).getWidth(), 300.0f);
}

TEST(LookAndFeelTooltip, PlacedBesideThePointerInsideTheArea)
{
    Look look;
    auto& l = look.lookAndFeel;
    const juce::String tip = "HF Gain\n+3.0 dB";
    const auto layout = l.tooltipLayout(tip);
    // The padding is 10 at each side and 7 above and below. Rounding up keeps a fractional text
    // size from losing its last pixel column or row.
    const int w = static_cast<int>(std::ceil(layout.getWidth() + 20.0f));
    const int h = static_cast<int>(std::ceil(layout.getHeight() + 14.0f));
    const juce::Rectangle<int> area(0, 0, 1000, 800);

    // The pointer is left of and above the area's centre (500, 400), so the tooltip goes right and
    // below: 100 + 12 and 100 + 18.
    EXPECT_EQ(l.getTooltipBounds(tip, {100, 100}, area), juce::Rectangle<int>(112, 118, w, h));
    // Right of the centre: to the left of the pointer; below it: above.
    EXPECT_EQ(l.getTooltipBounds(tip, {900, 100}, area).getX(), 900 - 12 - w);
    EXPECT_EQ(l.getTooltipBounds(tip, {100, 700}, area).getY(), 700 - 6 - h);
    // At the very edge it stays inside.
    const auto corner = l.getTooltipBounds(tip, {999, 799}, area);
    EXPECT_TRUE(area.contains(corner)) << corner.toString();
    const auto origin = l.getTooltipBounds(tip, {0, 0}, {50, 40, 1000, 800});
    // The offsets alone would give (12, 18), which lies outside an area starting at (50, 40), so
    // the position is pushed to the area's corner.
    EXPECT_EQ(origin.getPosition(), juce::Point<int>(50, 40));

    // Taller than the area: cut to its height and placed at its top.
    const juce::Rectangle<int> low(0, 300, 1000, 20);
    // Padding takes 14 of the 20 pixels, so two lines of text cannot fit. The width is not
    // affected by the cut.
    const auto cut = l.getTooltipBounds(tip, {100, 310}, low);
    EXPECT_EQ(cut.getHeight(), 20);
    EXPECT_EQ(cut.getY(), 300);
    EXPECT_EQ(cut.getWidth(), w);
}

// Drawing, checked by pixels on images kept as artefacts.
TEST(LookAndFeelDraw, ButtonsInTheirColours)
{
    Look look;
    auto& l = look.lookAndFeel;
    juce::Image image(juce::Image::ARGB, 300, 40, true);
    juce::Graphics g(image);
    struct Case
    {
        const char* text;
        const char* id;
        bool highlighted;
        bool down;
        juce::Colour fill;
    };
    // The first two rows reach the accent by different routes, one by text and one by ID. The last
    // is pressed without being highlighted, so the darker key colour comes from the pressed state
    // alone.
    const Case cases[] = {
        {"Save", "", false, false, look.theme.accent},
        {"Go", "primary", false, false, look.theme.accent},
        {"Cancel", "", false, false, look.theme.key},
        {"Cancel", "", true, false, look.theme.keyHover},
        {"Cancel", "", false, true, look.theme.key.darker(0.15f)},
    };
    int x = 0;
    for (const auto& c : cases)
    {
        juce::TextButton button(c.text);
        button.setComponentID(c.id);
        button.setBounds(0, 0, 56, 28);
        // setOrigin is relative to the current origin, so the state must be restored for each
        // button. Otherwise the offsets would add up to 0, 60, 180, 360 and run off the 300 px
        // image.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(x, 4);
        // The background colour passed in is empty, yet theme fills are expected: the fill comes
        // from the button and its state, not from this argument.
        l.drawButtonBackground(g, button, {}, c.highlighted, c.down);
        l.drawButtonText(g, button, c.highlighted, c.down);
        // Just inside the outline, clear of the text.
        EXPECT_TRUE(qmtest::near(image.getPixelAt(x + 4, 4 + 14), c.fill, 3))
            << c.text << " " << qmtest::hex(image.getPixelAt(x + 4, 18));
        // Buttons are 56 wide with a gap of 4, so the fifth ends at 296. A sixth case needs a
        // wider image.
        x += 60;
    }
    qmtest::saveArtefact(image, "lookandfeel-buttons");

    // The primary button's text is in the ink on the accent: dark pixels inside it.
    int dark = 0;
    // The scan stays well inside the first button, which covers x 0 to 55 and y 4 to 31, so
    // neither its outline nor the empty image around it is counted.
    for (int y = 10; y < 26; ++y)
        for (int px = 10; px < 46; ++px)
            if (qmtest::luminance(image.getPixelAt(px, y)) < 0.2f)
                ++dark;
    EXPECT_GT(dark, 10);
}

struct ItemCase
{
    // Also part of the artefact's name, so it should be unique among the cases.
    const char* name;
    bool active;
    bool highlighted;
    bool ticked;
    bool subMenu;
};

void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookAndFeelMenuItem : public testing::TestWithParam<ItemCase>
{
};

TEST_P(LookAndFeelMenuItem, FillAndInkAsItsState)
{
    Look look;
    auto& l = look.lookAndFeel;
    const auto& c = GetParam();
    const int width = 240, height = 28;
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        // The image starts transparent and an unlit item must show the card colour, so the
        // background is painted first.
        l.drawPopupMenuBackground(g, width, height);
        l.drawPopupMenuItem(g, {0, 0, width, height}, false, c.active, c.highlighted, c.ticked,
                            c.subMenu, "Bright Air", "Ctrl+S", nullptr, nullptr);
    }
    qmtest::saveArtefact(image, juce::String("lookandfeel-item-") + c.name);

    // Highlighting counts only for an active item. A disabled one under the pointer keeps the card
    // fill and the dimmed ink.
    const bool lit = c.active && c.highlighted;
    // Row 3 lies above the text rows scanned below, so this sample is fill and not part of a
    // letter.
    const auto fill = image.getPixelAt(width / 2, 3);
    EXPECT_TRUE(qmtest::near(fill, lit ? look.theme.accent : look.theme.card, 3))
        << qmtest::hex(fill);

    // The text's ink: the colour farthest from the fill inside the text column.
    const auto expectedInk =
        lit ? look.theme.onAccent : (c.active ? look.theme.cardInk : look.theme.cardInkDim);
    // Smoothed letter edges are blends of fill and ink, so the pixel farthest from the fill is the
    // closest to pure ink. Thin strokes may not quite reach it, hence the tolerance of 24.
    // Starting at -1 makes the first pixel count even when its distance is 0.
    float best = -1.0f;
    juce::Colour ink;
    for (int y = 6; y < 22; ++y)
        for (int x = 26; x < 110; ++x)
        {
            const auto p = image.getPixelAt(x, y);
            const float d = std::abs(qmtest::luminance(p) - qmtest::luminance(fill));
            if (d > best)
            {
                best = d;
                ink = p;
            }
        }
    EXPECT_TRUE(qmtest::near(ink, expectedInk, 24))
        << qmtest::hex(ink) << " want " << qmtest::hex(expectedInk);

    // The tick dot sits in the tick column.
    const auto dot = image.getPixelAt(3 + 11, height / 2);
    // On a lit row the fill is already the accent, so an accent dot would vanish; the dot changes
    // to the on-accent ink there.
    if (c.ticked)
        EXPECT_TRUE(qmtest::near(dot, lit ? look.theme.onAccent : look.theme.accent, 24))
            << qmtest::hex(dot);
    else
        EXPECT_TRUE(qmtest::near(dot, fill, 3));
}

INSTANTIATE_TEST_SUITE_P(States, LookAndFeelMenuItem,
                         testing::Values(ItemCase{"plain", true, false, false, false},
                                         ItemCase{"highlighted", true, true, false, false},
                                         ItemCase{"inactive-highlighted", false, true, false,
                                                  false},
                                         ItemCase{"ticked", true, false, true, false},
                                         ItemCase{"ticked-highlighted", true, true, true, true}));

TEST(LookAndFeelDraw, SeparatorIsARuleLine)
{
    Look look;
    juce::Image image(juce::Image::ARGB, 200, 9, true);
    {
        juce::Graphics g(image);
        look.lookAndFeel.drawPopupMenuBackground(g, 200, 9);
        look.lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 9}, true, true, false, false, false, {},
                                           {}, nullptr, nullptr);
    }
    // Row 4 is the middle of the nine rows. Row 2 must still be card, which shows that the rule is
    // a thin line and not a filled band.
    EXPECT_TRUE(qmtest::near(image.getPixelAt(100, 4), look.theme.rule, 3));
    EXPECT_TRUE(qmtest::near(image.getPixelAt(5, 4), look.theme.card, 3)); // inset 10 from the left
    EXPECT_TRUE(qmtest::near(image.getPixelAt(100, 2), look.theme.card, 3));
}

// A real popup menu on the virtual display, drawn by the look-and-feel at 1x and 2x.
class LookAndFeelPopup : public testing::TestWithParam<float>
{
};

TEST_P(LookAndFeelPopup, OpensWithTheThemesCardAndSizes)
{
    Look look;
    const float scale = GetParam();
    look.lookAndFeel.setUiScale(scale);

    juce::Component anchor;
    anchor.setLookAndFeel(&look.lookAndFeel);
    qmtest::DesktopWindow window(anchor, 400, 300);

    juce::PopupMenu sub;
    sub.addItem(11, "Vocals / Bright Air");
    juce::PopupMenu menu;
    menu.setLookAndFeel(&look.lookAndFeel);
    menu.addSectionHeader("Window size");
    menu.addItem(1, "100 %", true, true);
    menu.addItem(2, "125 %");
    menu.addSeparator();
    menu.addItem(3, "Disabled item", false);
    menu.addSubMenu("Factory", sub);
    // The call returns before the menu is on screen, so messages are pumped before its window is
    // looked up.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor).withTargetScreenArea(
        {20, 20, 1, 1}));
    qmtest::pumpMessages(300);

    // The menu's window is not handed out, so it is found as the showing desktop component that is
    // not the test's own window. The last match wins, so another visible top-level window would
    // confuse the search.
    juce::Component* menuWindow = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i);
            c != &window.top() && c->isShowing())
            menuWindow = c;
    ASSERT_NE(menuWindow, nullptr);

    // The snapshot factor stays at 1 for both cases, so image pixels equal component units and any
    // doubling comes from the look-and-feel's scale alone.
    const auto image =
        menuWindow->createComponentSnapshot(menuWindow->getLocalBounds(), true, 1.0f);
    qmtest::saveArtefact(image, "lookandfeel-popup-" + juce::String(scale) + "x");

    // Border, a header, four items and a separator, each of the height the look-and-feel gives.
    const int border = juce::roundToInt(6.0f * scale);
    const int item = juce::roundToInt(28.0f * scale);
    const int header = juce::roundToInt(16.0f * scale);
    const int separator = juce::roundToInt(9.0f * scale);
    // At scale 1 this is 12 + 16 + 8 + 112 + 9 = 157, and at scale 2 it is 314. The extra half
    // header is the framework's addition, not part of the height the look-and-feel returns.
    EXPECT_EQ(menuWindow->getHeight(), 2 * border + header + header / 2 + 4 * item + separator);
    EXPECT_TRUE(
        qmtest::near(image.getPixelAt(image.getWidth() / 2, border / 2 + 1), look.theme.card, 3));
    EXPECT_TRUE(qmtest::near(image.getPixelAt(image.getWidth() / 2, 0), look.theme.cardEdge, 3));
    // Text pixels in the first item's row.
    const int firstItemTop = border + header + header / 2;
    // The row starts at 30 at scale 1 and 60 at scale 2. The rectangle is one item high, so text
    // in the header or the second item cannot satisfy the count.
    EXPECT_GT(qmtest::countBrighter(image, {0, firstItemTop, image.getWidth(), item}, 0.6f), 10);

    // The menu is closed and messages are pumped again while the look-and-feel it draws with still
    // exists.
    juce::PopupMenu::dismissAllActiveMenus();
    qmtest::pumpMessages(100);
    anchor.setLookAndFeel(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, LookAndFeelPopup, testing::Values(1.0f, 2.0f));

TEST(LookAndFeelDraw, AlertBoxCardWithAccentBar)
{
    Look look;
    juce::AlertWindow alert("Preset saved", "The preset was saved to your presets folder.",
                            juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel(&look.lookAndFeel);
    alert.addButton("OK", 1);
    // Adding a button makes AlertWindow lay itself out again, so the size is fixed afterwards; the
    // pixel positions below depend on 400 x 160.
    alert.setSize(400, 160);
    const auto image = alert.createComponentSnapshot(alert.getLocalBounds(), true, 1.0f);
    qmtest::saveArtefact(image, "lookandfeel-alert");
    alert.setLookAndFeel(nullptr);

    EXPECT_TRUE(qmtest::near(image.getPixelAt(200, 80), look.theme.card, 3));
    // Outline along the left edge, accent bar over the text.
    EXPECT_TRUE(qmtest::near(image.getPixelAt(0, 80), look.theme.cardEdge, 40));
    // Accent pixels are counted because the bar's exact row is left open. "OK" is a primary button
    // with an accent fill of its own, and staying in the upper left keeps it out of the count. Of
    // the bar's 56 pixels 40 are enough, which leaves room for soft edges.
    int accent = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 20; x < 48; ++x)
            if (qmtest::near(image.getPixelAt(x, y), look.theme.accent, 10))
                ++accent;
    EXPECT_GE(accent, 40); // 28 x 2
}
} // namespace

namespace
{
TEST(LookAndFeelDraw, TooltipTitleBrightBodyDim)
{
    Look look;
    auto& l = look.lookAndFeel;
    // The title is in capitals, so no descender hangs into the body row, where one bright pixel
    // would fail the brightness check.
    const juce::String tip = "HF GAIN\n+3.0 dB, double-click for 0.0 dB";
    const auto bounds = l.getTooltipBounds(tip, {100, 100}, {0, 0, 1000, 800});
    juce::Image image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g(image);
        l.drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
    }
    qmtest::saveArtefact(image, "lookandfeel-tooltip");

    const auto layout = l.tooltipLayout(tip);
    ASSERT_EQ(layout.getNumLines(), 2);
    // The line bounds are relative to the text, which starts 7 below the tooltip's top edge, so
    // the padding is added to reach image rows.
    const int titleBottom = 7 + juce::roundToInt(layout.getLine(0).getLineBoundsY().getEnd());
    const juce::Rectangle<int> titleRow(10, 7, bounds.getWidth() - 20, titleBottom - 7);
    const juce::Rectangle<int> bodyRow(10, titleBottom, bounds.getWidth() - 20,
                                       bounds.getHeight() - 7 - titleBottom);
    EXPECT_TRUE(qmtest::near(image.getPixelAt(bounds.getWidth() / 2, 2), look.theme.card, 3));
    // The title reaches the card ink; the body stays at the dimmer ink.
    EXPECT_GT(qmtest::brightest(image, titleRow), qmtest::luminance(look.theme.cardInk) - 0.05f);
    EXPECT_LT(qmtest::brightest(image, bodyRow), qmtest::luminance(look.theme.cardInkDim) + 0.05f);
    // An empty body row would pass the upper limit above, so this count proves that the body text
    // was drawn.
    EXPECT_GT(qmtest::countBrighter(image, bodyRow, 0.3f), 20);
}
} // namespace
