#include "client/hw/look/HwBrand.h"
#include "client/hw/face/HwMenuBar.h"

#include "FaceUiSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using qelmora::hw::LookAndFeel;
using qelmora::hw::MenuBar;

constexpr int barHeight = 52;

// A bar as the editor makes it: the unit's theme and look, the white wordmark, the model name.
struct Bar
{
    explicit Bar(int width = 1200, bool displays = true)
    {
        bar.kindLine = "Channel EQ";
        bar.hasDisplays = displays;
        bar.setBounds(0, 0, width, barHeight);
    }

    LookAndFeel lookAndFeel{qmtest::unitTheme()};
    MenuBar bar{lookAndFeel, qelmora::hw::brandWordmark(), "QM-L2"};
};

TEST(MenuBar, KeyNamesInBarOrder)
{
    const juce::StringArray expected{"MENU", "SAVE", "PRESET", "PREV", "NEXT", "A",        "B",
                                     "COPY", "UNDO", "REDO",   "VIEW", "MIDI", "SETTINGS", "HELP"};
    EXPECT_EQ(MenuBar::keyNames(), expected);
    Bar b;
    ASSERT_EQ(b.bar.getKeys().size(), 14u);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(b.bar.getKeys()[i].id, expected[static_cast<int>(i)]);
}

struct RightKey
{
    const char* id;
    float x;
    float width;
};

// A 1200 x 52 bar: every key on one row, the right group packed from the right margin.
TEST(MenuBar, RightGroupOfAWideBar)
{
    Bar b;
    for (const auto& key : b.bar.getKeys())
    {
        EXPECT_EQ(key.area.getY(), 12.0f) << key.id;
        EXPECT_EQ(key.area.getHeight(), 28.0f) << key.id;
    }
    const RightKey expected[] = {{"A", 748, 34},     {"B", 786, 34},         {"COPY", 824, 46},
                                 {"UNDO", 890, 34},  {"REDO", 928, 34},      {"VIEW", 982, 36},
                                 {"MIDI", 1028, 64}, {"SETTINGS", 1112, 30}, {"HELP", 1146, 30}};
    for (const auto& key : expected)
    {
        EXPECT_EQ(b.bar.keyArea(key.id).getX(), key.x) << key.id;
        EXPECT_EQ(b.bar.keyArea(key.id).getWidth(), key.width) << key.id;
    }
}

TEST(MenuBar, WithoutDisplaysTheRightGroupClosesUpAndHasNoViewKey)
{
    Bar with;
    Bar without(1200, false);
    EXPECT_TRUE(without.bar.keyArea("VIEW").isEmpty());
    for (const char* id : {"A", "B", "COPY", "UNDO", "REDO"})
        EXPECT_EQ(without.bar.keyArea(id).getX(), with.bar.keyArea(id).getX() + 56.0f) << id;
    for (const char* id : {"MIDI", "SETTINGS", "HELP"})
        EXPECT_EQ(without.bar.keyArea(id), with.bar.keyArea(id)) << id;

    // The view key answers nowhere.
    for (float x = 0.0f; x < 1200.0f; x += 1.0f)
        ASSERT_NE(without.bar.keyAt({x, 26.0f}), "VIEW") << x;
}

class MenuBarLeftGroup : public testing::TestWithParam<int>
{
};

// The left group between title and "A": the preset key 150 to 236 wide, the group centred where
// there is room and never closer than 24 to the title, even if it then runs into the right group.
TEST_P(MenuBarLeftGroup, FollowsTheTitleAndTheAKey)
{
    Bar b(GetParam());
    const float titleRight = b.bar.getTitleArea().getRight();
    const float aLeft = b.bar.keyArea("A").getX();
    const float preset = juce::jlimit(150.0f, 236.0f, aLeft - titleRight - 206.0f);
    const float menu =
        std::max(titleRight + 24.0f, (titleRight + aLeft) / 2.0f - (preset + 156.0f) / 2.0f);

    EXPECT_FLOAT_EQ(b.bar.keyArea("MENU").getX(), menu);
    EXPECT_EQ(b.bar.keyArea("MENU").getWidth(), 34.0f);
    EXPECT_FLOAT_EQ(b.bar.keyArea("SAVE").getX(), menu + 38.0f);
    EXPECT_FLOAT_EQ(b.bar.keyArea("PRESET").getX(), menu + 82.0f);
    EXPECT_FLOAT_EQ(b.bar.keyArea("PRESET").getWidth(), preset);
    EXPECT_FLOAT_EQ(b.bar.keyArea("PREV").getX(), menu + 82.0f + preset + 10.0f);
    EXPECT_FLOAT_EQ(b.bar.keyArea("NEXT").getX(), b.bar.keyArea("PREV").getX() + 34.0f);
    EXPECT_EQ(b.bar.keyArea("NEXT").getWidth(), 30.0f);
    EXPECT_GE(b.bar.keyArea("PRESET").getWidth(), 150.0f);
    EXPECT_LE(b.bar.keyArea("PRESET").getWidth(), 236.0f);
    EXPECT_GE(b.bar.keyArea("MENU").getX() - titleRight, 24.0f - 1e-4f);
}

// Narrow (clamped at 150 and overlapping), the editor's own width, and wide (clamped at 236).
INSTANTIATE_TEST_SUITE_P(Widths, MenuBarLeftGroup, testing::Values(500, 800, 1000, 1200, 1800));

TEST(MenuBar, PresetWidthReachesBothLimits)
{
    EXPECT_EQ(Bar(600).bar.keyArea("PRESET").getWidth(), 150.0f);
    EXPECT_EQ(Bar(2000).bar.keyArea("PRESET").getWidth(), 236.0f);
}

TEST(MenuBar, TitleAndLogoPlaces)
{
    Bar b;
    const auto& theme = b.lookAndFeel.theme;
    const auto logo = b.bar.getLogoArea();
    EXPECT_EQ(logo.getX(), 24.0f);
    EXPECT_EQ(logo.getHeight(), 10.5f);
    EXPECT_FLOAT_EQ(logo.getY(), (52.0f - 10.5f) / 2.0f);
    EXPECT_GT(logo.getWidth(), 0.0f);

    // Measured in the embedded bold face, the one the bar draws with.
    const float name = juce::Font(theme.sansBold)
                           .withHeight(18.5f)
                           .withExtraKerningFactor(0.075f)
                           .getStringWidthFloat("QM-L2");
    const float kind = juce::Font(theme.sansRegular)
                           .withHeight(7.4f)
                           .withExtraKerningFactor(0.3f)
                           .getStringWidthFloat("CHANNEL EQ");
    const auto title = b.bar.getTitleArea();
    EXPECT_FLOAT_EQ(title.getX(), logo.getRight() + 26.0f);
    EXPECT_EQ(title.getY(), 9.0f);
    EXPECT_FLOAT_EQ(title.getWidth(), std::max(name, kind) + 4.0f);
    EXPECT_EQ(title.getHeight(), 34.0f);
}

TEST(MenuBar, KeyHeightFollowsALowBar)
{
    Bar b;
    b.bar.setBounds(0, 0, 1200, 30);
    EXPECT_EQ(b.bar.keyArea("HELP").getHeight(), 20.0f);
    EXPECT_EQ(b.bar.keyArea("HELP").getY(), 5.0f);
}

TEST(MenuBar, KeyAtTakesLeftAndTopEdgesOnly)
{
    Bar b;
    const auto a = b.bar.keyArea("A");
    EXPECT_EQ(b.bar.keyAt(a.getTopLeft()), "A");
    EXPECT_EQ(b.bar.keyAt({a.getRight() - 0.01f, a.getBottom() - 0.01f}), "A");
    EXPECT_EQ(b.bar.keyAt({a.getRight(), a.getCentreY()}), ""); // the gap to "B" starts here
    EXPECT_EQ(b.bar.keyAt({a.getCentreX(), a.getBottom()}), "");
    EXPECT_EQ(b.bar.keyAt({5.0f, 5.0f}), "");
}

// Through a real window: hover names the key and its tooltip, any button reports the key, a
// press between keys reports nothing, and a disabled key still reports.
TEST(MenuBar, MouseInAWindow)
{
    Bar b;
    std::vector<juce::String> pressed;
    b.bar.onKey = [&pressed](const juce::String& id) { pressed.push_back(id); };
    b.bar.canUndo = [] { return false; };
    qmtest::DesktopWindow window(b.bar, 1200, barHeight);

    window.move(b.bar.keyArea("SETTINGS").getCentre());
    EXPECT_EQ(b.bar.getHoverKey(), "SETTINGS");
    EXPECT_EQ(b.bar.getTooltip(), "Settings: window size, MIDI, notices, about");
    EXPECT_EQ(b.bar.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    window.move({b.bar.keyArea("A").getRight() + 1.0f, 26.0f});
    EXPECT_EQ(b.bar.getHoverKey(), "");
    EXPECT_EQ(b.bar.getTooltip(), "");
    EXPECT_EQ(b.bar.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    window.click(b.bar.keyArea("PRESET").getCentre());
    window.click(b.bar.keyArea("MIDI").getCentre(), juce::ModifierKeys::rightButtonModifier);
    window.click(b.bar.keyArea("UNDO").getCentre());
    window.click({b.bar.keyArea("B").getRight() + 1.0f, 26.0f});
    EXPECT_EQ(pressed, (std::vector<juce::String>{"PRESET", "MIDI", "UNDO"}));
}

TEST(MenuBar, TooltipsAsWritten)
{
    Bar b;
    std::map<juce::String, juce::String> tips;
    for (const auto& key : b.bar.getKeys())
        tips[key.id] = key.tooltip;
    EXPECT_EQ(tips["MENU"], "Menu: reset, preset files, MIDI learn, updates, manual");
    EXPECT_EQ(tips["COPY"], "A>B: copy setting A over setting B");
    EXPECT_EQ(tips["REDO"], "Redo (Ctrl+Shift+Z)");
    EXPECT_EQ(tips["VIEW"], "Show / hide the display and advanced controls");
    EXPECT_EQ(tips["MIDI"], "MIDI: learn, clear all (or right-click any control)");
    EXPECT_EQ(tips["HELP"], "Manual");
}

TEST(MenuBar, AKeyPressThatDestroysTheBarIsSafe)
{
    auto owner = std::make_unique<Bar>();
    int calls = 0;
    owner->bar.onKey = [&owner, &calls](const juce::String&)
    {
        ++calls;
        owner.reset();
    };
    {
        // Here the bar goes before its window, from inside its own press, so the window is made
        // and released by hand.
        juce::Component top;
        top.setSize(1200, barHeight);
        top.addAndMakeVisible(owner->bar);
        top.addToDesktop(0);
        top.setVisible(true);
        const auto at = owner->bar.keyArea("HELP").getCentre();
        auto* peer = top.getPeer();
        ASSERT_NE(peer, nullptr);
        for (auto mods :
             {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
              juce::ModifierKeys()})
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation,
                                   juce::Time::currentTimeMillis());
        top.removeFromDesktop();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owner, nullptr);
}

// Rendering: a known state drawn at 1x and 2x and checked by its pixels.
struct RenderCase
{
    float scale;
    bool banner;
    const char* name;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuBarRender : public testing::TestWithParam<RenderCase>
{
protected:
    juce::Image render(Bar& b)
    {
        b.bar.presetName = [] { return juce::String("Vocals / Bright Air"); };
        b.bar.compareSlot = [] { return 1; };
        b.bar.canUndo = [] { return false; };
        b.bar.canRedo = [] { return true; };
        b.bar.displaysOpen = [] { return true; };
        b.bar.learnMode = [] { return false; };
        const bool banner = GetParam().banner;
        b.bar.bannerText = [banner]
        { return banner ? juce::String("MOVE A CONTROLLER") : juce::String(); };
        auto image = b.bar.createComponentSnapshot(b.bar.getLocalBounds(), true, GetParam().scale);
        qmtest::saveArtefact(image, juce::String("menubar-") + GetParam().name);
        return image;
    }

    juce::Rectangle<int> px(juce::Rectangle<float> r) const
    {
        return (r * GetParam().scale).toNearestInt();
    }

    juce::Colour pixel(const juce::Image& image, juce::Point<float> p) const
    {
        const auto at = (p * GetParam().scale).roundToInt();
        return image.getPixelAt(at.x, at.y);
    }
};

TEST_P(MenuBarRender, ShowsTheStateTheCallbacksGive)
{
    Bar b;
    const auto image = render(b);
    const float s = GetParam().scale;
    ASSERT_EQ(image.getWidth(), juce::roundToInt(1200 * s));
    ASSERT_EQ(image.getHeight(), juce::roundToInt(52 * s));
    const auto& theme = b.lookAndFeel.theme;

    // Lit keys ("B" for slot 1, "VIEW" while the displays are open) have an accent lamp; "A"
    // has the dark one.
    for (const char* id : {"B", "VIEW"})
    {
        const auto area = b.bar.keyArea(id);
        const auto lamp = pixel(image, {area.getCentreX(), area.getY() + 5.0f});
        EXPECT_TRUE(qmtest::near(lamp, theme.accent, 12)) << id << " " << qmtest::hex(lamp);
    }
    const auto aArea = b.bar.keyArea("A");
    EXPECT_TRUE(qmtest::near(pixel(image, {aArea.getCentreX(), aArea.getY() + 5.0f}),
                             juce::Colour(0xff3a3e44), 12));

    // Every key shows ink inside its own rectangle.
    for (const auto& key : b.bar.getKeys())
    {
        if (key.area.isEmpty())
            continue;
        const auto inside = px(key.area.reduced(3.0f, 4.0f));
        EXPECT_GT(qmtest::countBrighter(image, inside, 0.25f), 0) << key.id;
    }

    // The gear is a gear (a ring of teeth round a hole), not a dot: ink well out from its centre
    // and none at the centre.
    const auto gear = b.bar.keyArea("SETTINGS");
    const float gearInk =
        static_cast<float>(qmtest::countBrighter(image, px(gear.reduced(3.0f)), 0.5f));
    EXPECT_GT(gearInk, 80.0f * s * s);
    EXPECT_LT(qmtest::luminance(pixel(image, gear.getCentre())), 0.3f);
    EXPECT_GT(qmtest::luminance(pixel(image, gear.getCentre().translated(0.0f, -6.0f))), 0.5f);

    // The disabled undo key's face is much dimmer than the redo key's beside it.
    const float undo = qmtest::brightest(image, px(b.bar.keyArea("UNDO").reduced(4.0f)));
    const float redo = qmtest::brightest(image, px(b.bar.keyArea("REDO").reduced(4.0f)));
    EXPECT_LT(undo, redo * 0.6f) << undo << " " << redo;
    EXPECT_GT(undo, 0.12f); // still drawn

    // No ink between the keys of the right group, nor in the bar's margins: text stays in its
    // key.
    const char* gaps[][2] = {{"A", "B"}, {"COPY", "UNDO"}, {"REDO", "VIEW"}, {"MIDI", "SETTINGS"}};
    for (const auto& gap : gaps)
    {
        const auto left = b.bar.keyArea(gap[0]);
        const auto right = b.bar.keyArea(gap[1]);
        const juce::Rectangle<float> between(left.getRight() + 1.0f, left.getY(),
                                             right.getX() - left.getRight() - 2.0f,
                                             left.getHeight());
        EXPECT_EQ(qmtest::countBrighter(image, px(between), 0.25f), 0) << gap[0] << "|" << gap[1];
    }
    EXPECT_EQ(qmtest::countBrighter(image, px(juce::Rectangle<float>(1177, 0, 23, 52)), 0.25f), 0);
}

TEST_P(MenuBarRender, PresetKeyShowsCategoryAndNameOrTheBanner)
{
    Bar b;
    const auto image = render(b);
    const auto& theme = b.lookAndFeel.theme;
    const auto preset = b.bar.keyArea("PRESET");
    const auto inner = px(preset.reduced(12.0f, 6.0f));

    int learnInk = 0, dimInk = 0, brightInk = 0;
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (qmtest::near(c, theme.learn, 40))
                ++learnInk;
            if (qmtest::near(c, theme.inkDim, 20))
                ++dimInk;
            if (qmtest::luminance(c) > 0.8f)
                ++brightInk;
        }

    // The outline turns to the learn colour with a banner.
    const auto outline = pixel(image, {preset.getCentreX(), preset.getY() + 0.5f});
    if (GetParam().banner)
    {
        EXPECT_GT(learnInk, 20);
        EXPECT_TRUE(qmtest::near(outline, theme.learn, 60)) << qmtest::hex(outline);
    }
    else
    {
        EXPECT_EQ(learnInk, 0);
        EXPECT_GT(brightInk, 20); // category and name in ink
        EXPECT_GT(dimInk, 0);     // the separator dimmed
        EXPECT_FALSE(qmtest::near(outline, theme.learn, 60));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuBarRender,
                         testing::Values(RenderCase{1.0f, false, "1x"},
                                         RenderCase{2.0f, false, "2x"},
                                         RenderCase{1.0f, true, "1x-banner"},
                                         RenderCase{2.0f, true, "2x-banner"}));

TEST(MenuBarRender, HoverLightsAnEnabledKeyOnly)
{
    Bar b;
    b.bar.canUndo = [] { return false; };
    qmtest::DesktopWindow window(b.bar, 1200, barHeight);
    auto bodyAt = [&b](const char* id)
    {
        const auto image = b.bar.createComponentSnapshot(b.bar.getLocalBounds(), true, 1.0f);
        const auto area = b.bar.keyArea(id);
        // Just inside the left edge, below the highlight line: the body gradient, no ink.
        return image.getPixelAt(juce::roundToInt(area.getX() + 2.0f),
                                juce::roundToInt(area.getY() + 4.0f));
    };
    const auto redoIdle = bodyAt("REDO");
    const auto undoIdle = bodyAt("UNDO");
    window.move(b.bar.keyArea("REDO").getCentre());
    EXPECT_GT(qmtest::luminance(bodyAt("REDO")), qmtest::luminance(redoIdle) + 0.01f);
    window.move(b.bar.keyArea("UNDO").getCentre());
    EXPECT_EQ(b.bar.getHoverKey(), "UNDO");
    EXPECT_EQ(bodyAt("UNDO"), undoIdle);
}
} // namespace

namespace
{
TEST(MenuBarRender, UnsetCallbacksLeaveUndoEnabledAndNothingLit)
{
    Bar b;
    const auto image = b.bar.createComponentSnapshot(b.bar.getLocalBounds(), true, 1.0f);
    const float undo = qmtest::brightest(image, b.bar.keyArea("UNDO").reduced(4.0f).toNearestInt());
    const float redo = qmtest::brightest(image, b.bar.keyArea("REDO").reduced(4.0f).toNearestInt());
    EXPECT_NEAR(undo, redo, 0.05f);
    // Slot 0 when unset: "A" lit, "B" and "VIEW" dark.
    const auto& theme = b.lookAndFeel.theme;
    auto lamp = [&](const char* id)
    {
        const auto a = b.bar.keyArea(id);
        return image.getPixelAt(juce::roundToInt(a.getCentreX()),
                                juce::roundToInt(a.getY() + 5.0f));
    };
    EXPECT_TRUE(qmtest::near(lamp("A"), theme.accent, 12));
    EXPECT_TRUE(qmtest::near(lamp("B"), juce::Colour(0xff3a3e44), 12));
    EXPECT_TRUE(qmtest::near(lamp("VIEW"), juce::Colour(0xff3a3e44), 12));
}

TEST(MenuBarRender, MidiLampShowsLearning)
{
    Bar b;
    const auto dotAt = [&b]
    {
        const auto a = b.bar.keyArea("MIDI");
        return juce::Point<int>(juce::roundToInt(a.getX() + 13.0f),
                                juce::roundToInt(a.getCentreY()));
    }();
    const auto idle = b.bar.createComponentSnapshot(b.bar.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(qmtest::near(idle.getPixelAt(dotAt.x, dotAt.y), juce::Colour(0xff3a3e44), 12));

    b.bar.learnMode = [] { return true; };
    const auto learning = b.bar.createComponentSnapshot(b.bar.getLocalBounds(), true, 1.0f);
    qmtest::saveArtefact(learning, "menubar-learning");
    const auto dot = learning.getPixelAt(dotAt.x, dotAt.y);
    // The accent at alpha 0.3 to 1 over the key: always greener than the idle lamp.
    EXPECT_GT(dot.getGreen(), dot.getRed() + 20) << qmtest::hex(dot);
}
} // namespace
