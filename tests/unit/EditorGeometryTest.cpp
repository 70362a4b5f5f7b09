/*
 * Checks the editor's layout arithmetic as plain numbers, without opening an editor or a window.
 * Each test fills an EditorGeometry with panel and art sizes, stores the base size derived from
 * them back into it, and then asks for areas. Float areas are compared with a small tolerance,
 * while the rounded bounds must match exactly. Parameterised cases cover the choice of shape and
 * the largest size a screen allows.
 */
#include <gtest/gtest.h>

#include "client/hw/editor/HwEditorGeometry.h"

using qelmora::hw::EditorGeometry;

namespace
{
// This unit: a 1U-wide, 3U-high module panel with its art.
EditorGeometry thisUnit(bool open = true)
{
    // The panel and art sizes go in first, because the base width and height are worked out from
    // them and stored back for the area methods to use.
    EditorGeometry g;
    g.panelW = 38.1f;
    g.panelH = 133.35f;
    g.artW = 457.0f;
    g.artH = 1599.0f;
    g.displayHeight = 306.0f;
    g.displayOpenApplied = open;
    g.baseW = g.initialBaseW();
    g.baseH = g.baseHeightFor(open);
    return g;
}

// The expected values are written to two decimals, so the tolerance is half a unit of the last
// one: 158.907 passes as 158.91.
void expectRect(juce::Rectangle<float> r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.getX(), x, 0.005f);
    EXPECT_NEAR(r.getY(), y, 0.005f);
    EXPECT_NEAR(r.getWidth(), w, 0.005f);
    EXPECT_NEAR(r.getHeight(), h, 0.005f);
}
} // namespace

TEST(EditorGeometry, ThisUnitIsTallInATrayBesideTheDisplays)
{
    const auto g = thisUnit();
    EXPECT_EQ(g.shape(), EditorGeometry::tall);
    EXPECT_EQ(g.baseW, 1200);
    EXPECT_EQ(g.baseH, 760);
    EXPECT_FLOAT_EQ(g.faceHeight(), 636.0f);
    // The face is 556 high, so its width is 556 * 457 / 1599 = 158.91. The tray adds 20 on each
    // side and 40 above and below, giving 198.91 by 636.
    expectRect(g.trayArea(), 24.0f, 70.0f, 198.91f, 636.0f);
    EXPECT_EQ(g.trayBounds(), juce::Rectangle<int>(24, 70, 199, 636));
    expectRect(g.unitArea(), 44.0f, 110.0f, 158.91f, 556.0f);
    const auto face = g.faceBounds();
    EXPECT_FALSE(face.clipped);
    EXPECT_EQ(face.face, juce::Rectangle<int>(44, 110, 159, 556));
    // The displays start 16 right of the tray, 24 + 198.91 + 16 = 238.91, and end at 1176, which
    // leaves the same margin of 24 as on the left.
    expectRect(g.displayArea(), 238.91f, 70.0f, 937.09f, 636.0f);
    EXPECT_EQ(g.displayBounds(), juce::Rectangle<int>(239, 70, 937, 636));
    EXPECT_EQ(g.infoBarBounds(), juce::Rectangle<int>(24, 720, 1152, 26));
    EXPECT_EQ(g.menuBarBounds(), juce::Rectangle<int>(0, 0, 1200, 52));
    // The limits are 75 % and 200 % of the 1200 by 760 base size.
    EXPECT_EQ(g.minimumSize().getWidth(), 900);
    EXPECT_EQ(g.minimumSize().getHeight(), 570);
    EXPECT_EQ(g.maximumSize().getWidth(), 2400);
    EXPECT_EQ(g.maximumSize().getHeight(), 1520);
}

TEST(EditorGeometry, TallUnitWithDisplaysClosedKeepsItsSizeAndCentresTheTray)
{
    const auto g = thisUnit(false);
    EXPECT_EQ(g.baseH, 760);
    // With no displays beside it the tray is centred: (1200 - 198.91) / 2 = 500.55. The unit keeps
    // its inset of 20.
    EXPECT_NEAR(g.trayArea().getX(), 500.55f, 0.005f);
    EXPECT_NEAR(g.unitArea().getX(), 520.55f, 0.005f);
}

TEST(EditorGeometry, SmallUnitLosesTheDisplayHeightWhenClosed)
{
    EditorGeometry g;
    g.panelW = 200.0f;
    g.panelH = 100.0f;
    g.artW = 1000.0f;
    g.artH = 500.0f;
    g.displayHeight = 306.0f;
    g.baseW = g.initialBaseW();
    ASSERT_EQ(g.shape(), EditorGeometry::small);
    // f = (920 - (70 + 14 + 306 + 28 + 26) - 28) / 100 = 4.48, held at 3.6: 720 wide.
    expectRect(g.unitArea(), 240.0f, 84.0f, 720.0f, 360.0f);
    // The tray spans the full width between the margins and is 28 higher than the 360 of the unit,
    // 14 above and 14 below.
    expectRect(g.trayArea(), 24.0f, 70.0f, 1152.0f, 388.0f);
    EXPECT_FLOAT_EQ(g.faceHeight(), 388.0f);
    EXPECT_EQ(g.baseHeightFor(true), 70 + 388 + 14 + 306 + 54);
    // Closing removes the displays and the gap of 14 above them, so 832 becomes 512.
    EXPECT_EQ(g.baseHeightFor(true) - g.baseHeightFor(false), 14 + 306);
    expectRect(g.displayArea(), 24.0f, 472.0f, 1152.0f, 306.0f);
}

// A full-width rack panel: the ears are cut off unless brand art sits on them.
TEST(EditorGeometry, RackEarsAreCroppedUnlessABrandZoneReachesIntoOne)
{
    EditorGeometry g;
    g.panelW = 482.0f;
    g.panelH = 44.0f;
    g.artW = 2410.0f;
    g.artH = 220.0f;
    // This zone lies clear of both ears, which take up the first and last 85 units of the 2410
    // wide art.
    g.brandZones = {{200.0f, 20.0f, 300.0f, 80.0f}};
    g.baseW = g.initialBaseW();
    ASSERT_EQ(g.shape(), EditorGeometry::rack);
    EXPECT_FLOAT_EQ(g.earCrop(), 85.0f); // 17 * 2410 / 482
    const auto u = g.unitArea();
    // Visible art 2240 x 220: the strip is at least 132 high, so 1344 wide.
    EXPECT_NEAR(u.getWidth(), 1344.0f, 0.01f);
    EXPECT_NEAR(u.getHeight(), 132.0f, 0.01f);
    // The strip's width plus a margin of 24 on each side: 1344 + 48.
    EXPECT_EQ(g.baseW, 1392);
    const auto face = g.faceBounds();
    EXPECT_TRUE(face.clipped);
    EXPECT_EQ(face.clip, EditorGeometry::nearest(u));
    // The face is the whole art at scale 132 / 220 = 0.6, so 1446 wide. It starts 51 (85 * 0.6)
    // left of the clip, which hides the ears.
    EXPECT_EQ(face.face, juce::Rectangle<int>(-51, 0, 1446, 132));

    // The right ear begins at 2410 - 85 = 2325, so a zone at 2400 sits on it and the crop is
    // dropped for both sides.
    g.brandZones.push_back({2400.0f, 10.0f, 5.0f, 5.0f});
    EXPECT_FLOAT_EQ(g.earCrop(), 0.0f);
    EXPECT_FALSE(g.faceBounds().clipped);
}

struct ShapeCase
{
    float w, h;
    int shape;
};

class EditorShape : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(EditorShape, FollowsThePanelSize)
{
    EditorGeometry g;
    g.panelW = GetParam().w;
    g.panelH = GetParam().h;
    EXPECT_EQ(g.shape(), GetParam().shape);
}

// Neighbouring cases sit on either side of a limit: at 100 high, a width of 120 is small and 119
// tall; at 300 wide, a height of 60 is other and 59.9 rack. Zero or negative sides give other.
INSTANTIATE_TEST_SUITE_P(Panels, EditorShape,
                         testing::Values(ShapeCase{0.0f, 100.0f, EditorGeometry::other},
                                         ShapeCase{100.0f, -1.0f, EditorGeometry::other},
                                         ShapeCase{38.1f, 133.35f, EditorGeometry::tall},
                                         ShapeCase{120.0f, 100.0f, EditorGeometry::small},
                                         ShapeCase{119.0f, 100.0f, EditorGeometry::tall},
                                         ShapeCase{482.0f, 44.0f, EditorGeometry::rack},
                                         ShapeCase{300.0f, 60.0f, EditorGeometry::other},
                                         ShapeCase{300.0f, 59.9f, EditorGeometry::rack},
                                         ShapeCase{299.0f, 44.0f, EditorGeometry::small}));

TEST(EditorGeometry, DegenerateArtUsesTheFallbacksWithoutDividingByZero)
{
    EditorGeometry g; // no panel size, no art
    g.baseW = g.initialBaseW();
    EXPECT_EQ(g.shape(), EditorGeometry::other);
    expectRect(g.unitArea(), 24.0f, 70.0f, 1152.0f, 1152.0f * 0.3f);
    EXPECT_TRUE(g.trayArea().isEmpty());

    g.panelW = 40.0f; // tall, no art: aspect 3.5 for the tray, 0.3 for the faceplate
    g.panelH = 130.0f;
    // 556 / 3.5 + 40 = 198.86, close to the width with real art. The faceplate takes its own
    // fallback, so the two widths do not agree here.
    EXPECT_NEAR(g.trayArea().getWidth(), 556.0f / 3.5f + 40.0f, 0.01f);
    EXPECT_NEAR(g.unitArea().getWidth(), 556.0f / 0.3f, 0.1f);

    g.panelW = 482.0f; // rack whose ears eat the art: ratio 0.1
    g.panelH = 44.0f;
    g.artW = 0.0f;
    EXPECT_NEAR(g.unitArea().getHeight(), 1320.0f * 0.1f, 0.01f);
}

// Rounding halves away from zero would give 1, 3 and -1 for 0.5, 2.5 and -0.5.
TEST(EditorGeometry, NearestRoundsHalvesToEven)
{
    EXPECT_EQ(EditorGeometry::nearest(0.5), 0);
    EXPECT_EQ(EditorGeometry::nearest(1.5), 2);
    EXPECT_EQ(EditorGeometry::nearest(2.5), 2);
    EXPECT_EQ(EditorGeometry::nearest(-0.5), 0);
    EXPECT_EQ(EditorGeometry::nearest(198.907), 199);
}

struct RoomCase
{
    int roomW, roomH, expectW, expectH;
};

class EditorGeometryRoom : public testing::TestWithParam<RoomCase>
{
};

// The largest size that fits keeps the base aspect ratio, never passes the room by a rounding,
// and is never below the base size.
TEST_P(EditorGeometryRoom, LargestSizeWithinTheRoom)
{
    const auto [roomW, roomH, expectW, expectH] = GetParam();
    const auto g = thisUnit();
    const auto size = g.maximumSizeWithin({0, 0, roomW, roomH});
    EXPECT_EQ(size.getWidth(), expectW);
    EXPECT_EQ(size.getHeight(), expectH);
}

// For 1920 x 1200 the height allows 1200 / 760 = 1.579, and 1200 * 1.579 rounds to 1895. For 1500
// x 1200 the width allows 1.25, and 760 * 1.25 = 950.
INSTANTIATE_TEST_SUITE_P(Rooms, EditorGeometryRoom,
                         testing::Values(RoomCase{0, 0, 2400, 1520},       // no screen known
                                         RoomCase{3840, 2160, 2400, 1520}, // room for 200 %
                                         RoomCase{1920, 1200, 1895, 1200}, // height decides
                                         RoomCase{1500, 1200, 1500, 950},  // width decides
                                         RoomCase{1000, 600, 1200, 760})); // base size always

// Scale 1.5 needs 1800 x 1140, so a room 1799 wide is one short. An empty rectangle counts as no
// limit.
TEST(EditorGeometry, ASizeFitsWhenBothSidesDo)
{
    const auto g = thisUnit();
    EXPECT_TRUE(g.fitsWithin(1.5, {0, 0, 1920, 1200}));
    EXPECT_FALSE(g.fitsWithin(2.0, {0, 0, 1920, 1200}));
    EXPECT_FALSE(g.fitsWithin(1.5, {0, 0, 1799, 1200}));
    EXPECT_TRUE(g.fitsWithin(2.0, {})); // no limit known
}
