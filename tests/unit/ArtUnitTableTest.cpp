/*
 * Holds the embedded art table to the files in the resources folder, byte for byte, then checks
 * that the layout and theme fit together with it. The first test walks the table by index and
 * looks each entry up by its resource name. The second follows the parsed layout to the image it
 * names and compares their sizes, and the third parses the theme text and limits what it may
 * override.
 */
#include "tests/unit/ArtResources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace arttest;

TEST(ArtUnitTable, ListsTheTenResourcesInOrderWithTheFilesBytes)
{
    // Order counts: entry i is compared with index i of both table arrays, so a new resource has
    // to be inserted at its place here and the count below raised.
    const char* expected[] = {"controls.json", "art_bg.png", "eq_in.png",  "hf_bell.png",
                              "knob_1.png",    "knob_2.png", "knob_3.png", "knob_4.png",
                              "lf_bell.png",   "theme.json"};
    ASSERT_EQ(OmbrixData::namedResourceListSize, 10);

    for (int i = 0; i < OmbrixData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ(OmbrixData::originalFilenames[i], expected[i]);
        // Only the dot changes, so art_bg.png is looked up as art_bg_png.
        const auto resourceName = juce::String(expected[i]).replaceCharacter('.', '_');
        EXPECT_EQ(juce::String(OmbrixData::namedResourceList[i]), resourceName);

        juce::MemoryBlock file;
        ASSERT_TRUE(juce::File(QM_SOURCE_DIR)
                        .getChildFile("resources")
                        .getChildFile(expected[i])
                        .loadFileAsData(file));
        int size = 0;
        const char* bytes = OmbrixData::getNamedResource(resourceName.toRawUTF8(), size);
        ASSERT_NE(bytes, nullptr) << expected[i];
        // Sizes must agree before memcmp runs, or it could read past the shorter buffer.
        ASSERT_EQ(static_cast<size_t>(size), file.getSize()) << expected[i];
        EXPECT_EQ(std::memcmp(bytes, file.getData(), file.getSize()), 0) << expected[i];
    }
}

TEST(ArtUnitTable, PanelArtIsTheLayoutsArtAtItsDensity)
{
    const auto root = layout();
    const auto image = root.getProperty("image", {});
    const auto art =
        imageFor(image.getProperty("files", {}).getProperty("background", {}).toString());
    ASSERT_TRUE(art.isValid());
    // A layout width of 600 would need an image 1200 pixels wide.
    EXPECT_EQ(art.getWidth(), 2 * static_cast<int>(image.getProperty("width", 0)));
    EXPECT_EQ(art.getHeight(), 2 * static_cast<int>(image.getProperty("height", 0)));
    EXPECT_EQ(image.getProperty("scale", {}).toString(), "2x");
    EXPECT_FALSE(art.hasAlphaChannel()) << "the plate is solid";
}

TEST(ArtUnitTable, ThemeSetsOnlyTheAccentAndFirstTrace)
{
    const auto theme = juce::JSON::parse(resourceText("theme_json"));
    ASSERT_TRUE(theme.isObject());
    EXPECT_TRUE(theme.getProperty("note", {}).isString());
    auto* colours = theme.getProperty("colours", {}).getDynamicObject();
    ASSERT_NE(colours, nullptr);
    // The exact count makes a third colour fail, whatever its name.
    EXPECT_EQ(colours->getProperties().size(), 2);
    EXPECT_EQ(colours->getProperty("accent").toString(), "#2FB58C");
    EXPECT_EQ(colours->getProperty("traceA").toString(), "#2FB58C");
    EXPECT_FALSE(theme.hasProperty("sizes"));
    EXPECT_FALSE(theme.hasProperty("font"));
}

} // namespace
