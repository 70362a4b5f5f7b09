/*
 * Checks the embedded brand resources from the raw bytes up to what is built from them. The
 * parameterised tests compare each listed resource with its source file and try names that must
 * miss. The image tests go through the brand functions and look at shape, transparency, ink and
 * caching. The font tests hand the embedded bytes to the framework and ask the resulting typeface
 * for its name and for a glyph outline.
 */
#include "client/hw/look/HwBrand.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct BrandFile
{
    const char* resourceName;
    const char* path; // under resources/
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the resource
// name instead of the struct's raw bytes.
void PrintTo(const BrandFile& f, std::ostream* os)
{
    *os << f.resourceName;
}

class BrandResource : public testing::TestWithParam<BrandFile>
{
};

TEST_P(BrandResource, ServesTheFileItWasMadeFrom)
{
    const auto file =
        juce::File(QM_SOURCE_DIR).getChildFile("resources").getChildFile(GetParam().path);
    juce::MemoryBlock expected;
    ASSERT_TRUE(file.loadFileAsData(expected)) << file.getFullPathName();

    // Starts at a value no resource can have: if the lookup left it alone, -1 cast to size_t would
    // be huge and the size check would fail.
    int size = -1;
    const char* bytes = QelHwBrand::getNamedResource(GetParam().resourceName, size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(static_cast<size_t>(size), expected.getSize());
    EXPECT_EQ(std::memcmp(bytes, expected.getData(), expected.getSize()), 0);

    const char* original = QelHwBrand::getNamedResourceOriginalFilename(GetParam().resourceName);
    ASSERT_NE(original, nullptr);
    // The table stores the bare file name, so brand/qelmora-mark.png must come back as
    // qelmora-mark.png, without its folder.
    EXPECT_EQ(juce::String(original), file.getFileName());
}

INSTANTIATE_TEST_SUITE_P(
    EveryFile, BrandResource,
    testing::Values(BrandFile{"qelmorawordmarkwhite_png", "brand/qelmora-wordmark-white.png"},
                    BrandFile{"qelmorawordmarkblack_png", "brand/qelmora-wordmark-black.png"},
                    BrandFile{"qelmoramark_png", "brand/qelmora-mark.png"},
                    BrandFile{"DMSansRegular_ttf", "fonts/DMSans-Regular.ttf"},
                    BrandFile{"DMSansBold_ttf", "fonts/DMSans-Bold.ttf"},
                    BrandFile{"RobotoCondensedRegular_ttf", "fonts/RobotoCondensed-Regular.ttf"},
                    BrandFile{"RobotoCondensedBold_ttf", "fonts/RobotoCondensed-Bold.ttf"}));

// Going from a name to its original file name must land on the same index in the second array; if
// the two were sorted differently, this would fail even though each lookup works.
TEST(BrandResource, TableListsSevenNamesInParallel)
{
    ASSERT_EQ(QelHwBrand::namedResourceListSize, 7);
    for (int i = 0; i < QelHwBrand::namedResourceListSize; ++i)
        EXPECT_STREQ(QelHwBrand::getNamedResourceOriginalFilename(QelHwBrand::namedResourceList[i]),
                     QelHwBrand::originalFilenames[i]);
}

class BrandLookupMiss : public testing::TestWithParam<const char*>
{
};

TEST_P(BrandLookupMiss, GivesNullAndNoSize)
{
    // A non-zero start shows that a miss writes 0 itself, so a caller that reads only the size
    // sees no bytes.
    int size = 123;
    EXPECT_EQ(QelHwBrand::getNamedResource(GetParam(), size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(QelHwBrand::getNamedResourceOriginalFilename(GetParam()), nullptr);
}

// A file name is not a resource name, names are compared exactly, and the unit's own resources
// live in another table.
INSTANTIATE_TEST_SUITE_P(NamesOutsideTheTable, BrandLookupMiss,
                         testing::Values("", "qelmora-mark.png", "qelmoramark", "qelmoramark_png ",
                                         "QelmoraMark_png", "theme_json", "knob_1_png"));

// Null takes the same path as an unknown name: null results and a size reset to 0, with no need
// for callers to test the name first.
TEST(BrandLookupMiss, NullNameGivesNull)
{
    int size = 123;
    EXPECT_EQ(QelHwBrand::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(QelHwBrand::getNamedResourceOriginalFilename(nullptr), nullptr);
}

// Mean brightness of the opaque parts of an image.
float inkBrightness(const juce::Image& image)
{
    // Weighting by alpha keeps the transparent background out of the mean: one opaque white pixel
    // among three clear ones gives 1.0 / 1.0 = 1, not 0.25. A half-transparent edge pixel counts
    // half. With no ink the weight is 0, and -1 is returned instead of dividing by it.
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            sum += c.getFloatAlpha() * c.getPerceivedBrightness();
            weight += c.getFloatAlpha();
        }
    return weight > 0.0 ? static_cast<float>(sum / weight) : -1.0f;
}

TEST(BrandImages, WordmarksAreWideAndInkedForTheirBackgrounds)
{
    const auto light = qelmora::hw::brandWordmark();
    const auto dark = qelmora::hw::brandWordmarkInk();
    ASSERT_TRUE(light.isValid());
    ASSERT_TRUE(dark.isValid());
    EXPECT_GT(light.getWidth(), 4 * light.getHeight());
    // The two wordmarks have to be interchangeable in a layout, so they must have the same size
    // and differ in ink alone.
    EXPECT_EQ(light.getBounds(), dark.getBounds());
    EXPECT_TRUE(light.hasAlphaChannel());
    EXPECT_EQ(light.getPixelAt(0, 0).getAlpha(), 0) << "the background is transparent";
    EXPECT_GT(inkBrightness(light), 0.85f);
    EXPECT_LT(inkBrightness(dark), 0.15f);
}

TEST(BrandImages, MarkIsSquare)
{
    const auto mark = qelmora::hw::brandMark();
    ASSERT_TRUE(mark.isValid());
    EXPECT_EQ(mark.getWidth(), mark.getHeight());
}

// Image equality in JUCE compares the shared pixel data pointer, not the pixels, so two separate
// decodes of the same file would compare unequal here.
TEST(BrandImages, DecodedOnceThenSharedFromTheCache)
{
    // Equal images share their pixel data.
    EXPECT_EQ(qelmora::hw::brandMark(), qelmora::hw::brandMark());
    EXPECT_EQ(qelmora::hw::brandWordmark(), qelmora::hw::brandWordmark());
    EXPECT_EQ(qelmora::hw::brandWordmarkInk(), qelmora::hw::brandWordmarkInk());
}

struct FontCase
{
    const char* resourceName;
    const char* family;
    const char* style;
};

void PrintTo(const FontCase& f, std::ostream* os)
{
    *os << f.resourceName;
}

class BrandFont : public testing::TestWithParam<FontCase>
{
};

TEST_P(BrandFont, LoadsAsATypefaceOfItsFamily)
{
    int size = 0;
    const char* bytes = QelHwBrand::getNamedResource(GetParam().resourceName, size);
    ASSERT_NE(bytes, nullptr);
    // The typeface is built from the resource bytes and the size the lookup reported, so a wrong
    // size would show up here as well.
    const auto face = juce::Typeface::createSystemTypefaceFor(bytes, static_cast<size_t>(size));
    ASSERT_NE(face, nullptr);
#if JUCE_WINDOWS
    // Windows names a font loaded from memory by its full name ("DM Sans Regular", but "Roboto
    // Condensed") and gives it no style, which is why nothing finds the embedded faces by name.
    EXPECT_TRUE(face->getName().startsWith(GetParam().family)) << face->getName();
#else
    EXPECT_EQ(face->getName(), GetParam().family);
    EXPECT_EQ(face->getStyle(), GetParam().style);
#endif

    // It has outlines for what the faceplate prints.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions("Q", glyphs, offsets);
    // One character must give exactly one glyph, which also makes glyphs[0] valid below.
    ASSERT_EQ(glyphs.size(), 1);
    juce::Path outline;
    face->getOutlineForGlyph(glyphs[0], outline);
    EXPECT_FALSE(outline.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EmbeddedFaces, BrandFont,
    testing::Values(FontCase{"DMSansRegular_ttf", "DM Sans", "Regular"},
                    FontCase{"DMSansBold_ttf", "DM Sans", "Bold"},
                    FontCase{"RobotoCondensedRegular_ttf", "Roboto Condensed", "Regular"},
                    FontCase{"RobotoCondensedBold_ttf", "Roboto Condensed", "Bold"}));

} // namespace
