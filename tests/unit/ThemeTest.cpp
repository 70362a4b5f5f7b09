/*
 * Theme text is read through Theme::fromJson and the resulting colours, sizes and font settings
 * are compared with the defaults or with given values. Text that cannot be read as a theme must
 * leave the defaults whole, while a single unknown name is only listed in unmatchedKeys. The later
 * tests cover fonts: until loadEmbeddedFaces has run there are no typefaces to hand out, and a
 * family named in the text takes precedence over the embedded ones.
 */
#include "client/hw/look/HwTheme.h"

#include <gtest/gtest.h>

namespace
{
using qelmora::hw::Theme;

// Reads the file from the source tree through a path set at build time. A missing file would read
// as an empty string, which gives a theme of defaults.
juce::String committedTheme()
{
    return juce::File(QM_SOURCE_DIR).getChildFile("resources/theme.json").loadFileAsString();
}

// Every token of two themes, by name, so a failure names the token that differs.
void expectSameTokens(const Theme& a, const Theme& b)
{
    // colour() gives null for a name it does not know, and the result is used without a check, so
    // each name here must match its token exactly. The lists are kept by hand: a new token is
    // compared only once it is added to them.
    for (const char* name :
         {"window",       "menuBar",      "menuBarEdge", "ink",        "inkDim",
          "keyInk",       "key",          "keyHover",    "accent",     "onAccent",
          "card",         "cardEdge",     "cardInk",     "cardInkDim", "rule",
          "displayBezel", "displayGlass", "displayGrid", "displayInk", "displayValue",
          "traceA",       "traceB",       "traceC",      "overRed",    "learn",
          "panel",        "panelInk",     "knobCap",     "knobPointer"})
        EXPECT_EQ(a.colour(name)->getARGB(), b.colour(name)->getARGB()) << name;
    for (const char* name :
         {"windowWidth", "sideMargin", "menuBarHeight", "gapBarUnit", "gapUnitDisplay",
          "displayHeight", "advancedHeight", "unitHeader", "earWidth", "infoBarHeight",
          "infoBarGap", "gutter", "corner", "keyHeight", "fontSize", "smallFontSize"})
        EXPECT_EQ(*a.size(name), *b.size(name)) << name;
    // The loaded typefaces are not part of the comparison.
    EXPECT_EQ(a.fontFamily, b.fontFamily);
    EXPECT_EQ(a.fontBold, b.fontBold);
}

TEST(Theme, CommittedTextSetsTheUnitsGreenAndNothingElse)
{
    const auto theme = Theme::fromJson(committedTheme());
    EXPECT_EQ(theme.accent.getARGB(), 0xff2fb58cu);
    EXPECT_EQ(theme.traceA.getARGB(), 0xff2fb58cu);
    // A misspelt name in the file would turn up here, and the message lists it.
    EXPECT_TRUE(theme.unmatchedKeys.isEmpty()) << theme.unmatchedKeys.joinIntoString(", ");

    // Starts from the defaults and changes two colours, so any other token the file might alter
    // shows up by name.
    Theme expected;
    expected.accent = juce::Colour(0xff2fb58cu);
    expected.traceA = juce::Colour(0xff2fb58cu);
    expectSameTokens(theme, expected);
}

TEST(Theme, DefaultsAreTheDocumentedOnes)
{
    const Theme theme;
    EXPECT_EQ(theme.window.getARGB(), 0xff16181bu);
    // The first two digits are the alpha: 0x21 is 33 of 255, so the grid is white at about 13 %.
    EXPECT_EQ(theme.displayGrid.getARGB(), 0x21ffffffu);
    EXPECT_EQ(theme.knobPointer.getARGB(), 0xfff2f0eau);
    EXPECT_EQ(theme.windowWidth, 1200.0f);
    EXPECT_EQ(theme.smallFontSize, 9.5f);
    EXPECT_TRUE(theme.fontFamily.isEmpty());
    EXPECT_TRUE(theme.fontBold);
    // Making a theme loads no fonts.
    EXPECT_EQ(theme.sansRegular, nullptr);
}

class ThemeGivesDefaults : public testing::TestWithParam<const char*>
{
};

// Several of the texts hold a well-formed accent next to the broken part. It must not be applied:
// such a text is refused as a whole, not read up to the error.
TEST_P(ThemeGivesDefaults, ForTextThatIsNotATheme)
{
    const auto theme = Theme::fromJson(juce::String::fromUTF8(GetParam()));
    expectSameTokens(theme, Theme());
    EXPECT_TRUE(theme.unmatchedKeys.isEmpty());
}

// Blank, not JSON, the wrong kind of JSON, and texts the framework's reader would fall over on
// (deep nesting, an empty name, a dash without digits, an integer too long for 64 bits).
INSTANTIATE_TEST_SUITE_P(
    Texts, ThemeGivesDefaults,
    testing::Values(
        "", "  \n\t ", "not json", "{\"colours\": {\"accent\": \"#000000\"", "[]",
        "[{\"colours\": {\"accent\": \"#000000\"}}]", "{\"colours\": []}",
        "{\"colours\": \"#000000\"}",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]"
        "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "{\"\": 1, \"colours\": {\"accent\": \"#000000\"}}", "{\"sizes\": {\"corner\": -x}}",
        "{\"sizes\": {\"corner\": - }}",
        "{\"sizes\": {\"corner\": -x}, \"colours\": {\"accent\": \"#000000\"}}"));

// The text as it would stand in the file and the expected colour as 0xAARRGGBB.
struct ColourCase
{
    const char* text;
    juce::uint32 argb;
};

// GoogleTest finds this by the argument's type. The quotes make leading and trailing spaces in a
// failing case visible.
void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ThemeColourText : public testing::TestWithParam<ColourCase>
{
};

TEST_P(ThemeColourText, ReadsAsTheThemeRuleSays)
{
    // The text goes into the JSON unescaped, so a case must not contain a quote or a backslash.
    const auto json = "{\"colours\": {\"accent\": \"" + juce::String(GetParam().text) + "\"}}";
    const auto theme = Theme::fromJson(json);
    // Failures would otherwise show the colours only as decimal numbers. Widening to 64 bits first
    // keeps a colour with a high alpha from turning negative.
    EXPECT_EQ(theme.accent.getARGB(), GetParam().argb)
        << juce::String::toHexString(static_cast<juce::int64>(theme.accent.getARGB()));
}

// The digits are counted after everything else has been dropped. Exactly six get a full alpha, so
// \"#2FB58Cz\" is opaque, while eight bring an alpha of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeColourText,
    testing::Values(ColourCase{"#2FB58C", 0xff2fb58c}, ColourCase{"##2FB58C", 0xff2fb58c},
                    ColourCase{"2fb58c", 0xff2fb58c}, ColourCase{"#802FB58C", 0x802fb58c},
                    // Only hex digits count: a trailing space or a stray letter is not a digit.
                    ColourCase{"#2FB58C ", 0xff2fb58c}, ColourCase{" #2F B5 8C", 0xff2fb58c},
                    ColourCase{"#2FB58Cz", 0xff2fb58c},
                    // Not six digits: read as AARRGGBB as it stands, so three are transparent.
                    ColourCase{"FFF", 0x00000fff}, ColourCase{"#", 0x00000000},
                    ColourCase{"1234567", 0x01234567},
                    // Of more than eight, the last eight.
                    ColourCase{"#AB802FB58C", 0x802fb58c}));

TEST(Theme, SizesTakeNumbersAndLeadingNumbersOfTexts)
{
    // Covers a plain number, a misspelt name, a text with a unit after its number and a fraction.
    // The misspelt name must not keep its neighbours from being read.
    const auto theme = Theme::fromJson(
        R"({"sizes": {"corner": 8, "cornr": 3, "gutter": "12.5px", "keyHeight": 30.25}})");
    EXPECT_EQ(theme.corner, 8.0f);
    EXPECT_EQ(theme.gutter, 12.5f);
    EXPECT_EQ(theme.keyHeight, 30.25f);
    // Unknown names are listed with their group in front, so the same name under colours and sizes
    // can be told apart.
    EXPECT_EQ(theme.unmatchedKeys, juce::StringArray("sizes.cornr"));
}

class ThemeUnusableSize : public testing::TestWithParam<const char*>
{
};

// The editor divides by sizes and turns them into whole pixels: a size it cannot use keeps the
// default.
TEST_P(ThemeUnusableSize, KeepsTheDefault)
{
    // The value is pasted in as raw JSON, so a case can be a number, a quoted text, null, a list
    // or an object.
    const auto theme =
        Theme::fromJson("{\"sizes\": {\"windowWidth\": " + juce::String(GetParam()) + "}}");
    EXPECT_EQ(theme.windowWidth, 1200.0f) << GetParam();
}

// Zero and negative numbers, texts without a usable number, values that are not finite or far too
// large, and other kinds of JSON. 1e999 is beyond the range of a double, whereas 1e30 is finite
// but would not fit an int.
INSTANTIATE_TEST_SUITE_P(Values, ThemeUnusableSize,
                         testing::Values("0", "-1", "-0.5", "\"0\"", "\"abc\"", "\"nan\"",
                                         "\"inf\"", "1e999", "1e30", "12345678901234567890123",
                                         "null", "false", "[]", "{}"));

TEST(Theme, UnknownNamesAreListedInFileOrderAndNamesAreCaseSensitive)
{
    const auto theme = Theme::fromJson(R"({"note": "ignored",
        "colours": {"Accent": "#000000", "ink": "#101010", "trace_a": "#000000"},
        "sizes": {"Corner": 1}})");
    // The unknown \"note\" at the top level is not listed, only names inside the groups are.
    EXPECT_EQ(theme.unmatchedKeys,
              juce::StringArray({"colours.Accent", "colours.trace_a", "sizes.Corner"}));
    // A good entry between two unknown ones still takes effect.
    EXPECT_EQ(theme.ink.getARGB(), 0xff101010u);
    // \"Accent\" differs from the token only in its capital, and that is enough to leave the token
    // alone.
    EXPECT_EQ(theme.accent.getARGB(), Theme().accent.getARGB());
}

TEST(Theme, FontObjectSetsFamilyAndBoldOnlyWhenPresent)
{
    auto theme = Theme::fromJson(R"({"font": {"family": "DejaVu Sans", "bold": false}})");
    EXPECT_EQ(theme.fontFamily, "DejaVu Sans");
    EXPECT_FALSE(theme.fontBold);

    // A new theme replaces the first, so neither its family nor its false for bold carries over.
    // With bold absent the default of true holds.
    theme = Theme::fromJson(R"({"font": {"family": ""}})");
    EXPECT_TRUE(theme.fontFamily.isEmpty());
    EXPECT_TRUE(theme.fontBold);
}

TEST(Theme, LookupsByExactName)
{
    Theme theme;
    ASSERT_NE(theme.colour("cardEdge"), nullptr);
    // The lookup returns the address of the theme's own member, not of a copy, so the pointer
    // lasts only as long as the theme does.
    EXPECT_EQ(theme.colour("cardEdge"), &theme.cardEdge);
    EXPECT_EQ(theme.size("corner"), &theme.corner);
    EXPECT_EQ(theme.colour("CardEdge"), nullptr);
    // Colours and sizes are looked up separately: a size's name finds no colour, and the other way
    // round.
    EXPECT_EQ(theme.colour("corner"), nullptr);
    EXPECT_EQ(theme.size("accent"), nullptr);
    EXPECT_EQ(theme.size(""), nullptr);
}

// Pairs a typeface member of Theme with the family and style its embedded font must report. slot
// is a pointer to member, so one test body serves every case.
struct FaceSlot
{
    const char* label;
    juce::Typeface::Ptr Theme::*slot;
    const char* family;
    const char* style;
};

void PrintTo(const FaceSlot& f, std::ostream* os)
{
    *os << f.label;
}

class ThemeFaceSlot : public testing::TestWithParam<FaceSlot>
{
};

TEST_P(ThemeFaceSlot, HoldsTheEmbeddedFace)
{
    Theme theme;
    theme.loadEmbeddedFaces();
    // Picks the member named by the case out of this theme.
    const auto& face = theme.*(GetParam().slot);
    // Stops here on a null face, as the checks below call through the pointer.
    ASSERT_NE(face, nullptr);
#if JUCE_WINDOWS
    // Windows names a font loaded from memory by its full name and gives it no style.
    EXPECT_TRUE(face->getName().startsWith(GetParam().family)) << face->getName();
#else
    EXPECT_EQ(face->getName(), GetParam().family);
    EXPECT_EQ(face->getStyle(), GetParam().style);
#endif
    // The condensed family's name is checked in every case, whichever slot the case looks at.
    EXPECT_EQ(theme.condensedFamily, "Roboto Condensed");
}

INSTANTIATE_TEST_SUITE_P(
    EveryFace, ThemeFaceSlot,
    testing::Values(FaceSlot{"sansRegular", &Theme::sansRegular, "DM Sans", "Regular"},
                    FaceSlot{"sansBold", &Theme::sansBold, "DM Sans", "Bold"},
                    FaceSlot{"condensedRegular", &Theme::condensedRegular, "Roboto Condensed",
                             "Regular"},
                    FaceSlot{"condensedBold", &Theme::condensedBold, "Roboto Condensed", "Bold"}));

TEST(ThemeFont, UsesTheLoadedTypefacesThemselves)
{
    Theme theme;
    theme.loadEmbeddedFaces();
    const auto regular = theme.font(13.0f, false);
    const auto bold = theme.font(13.0f, true);
    // The very typeface objects that loading returned, not one found again by name.
    EXPECT_EQ(regular.getTypefacePtr(), theme.sansRegular);
    // Compares the pointers, so an equal font loaded a second time would not pass.
    EXPECT_EQ(bold.getTypefacePtr(), theme.sansBold);
    EXPECT_EQ(regular.getHeight(), 13.0f);
    // Kerning, as the menu bar uses it, keeps the face.
    EXPECT_EQ(bold.withExtraKerningFactor(0.1f).getTypefacePtr(), theme.sansBold);
    // The condensed fonts have a function of their own but must follow the same rule.
    EXPECT_EQ(theme.condensedFont(9.0f, true).getTypefacePtr(), theme.condensedBold);

    // A copy of the theme shares the faces.
    const Theme copy = theme;
    // Typeface::Ptr is reference counted, so copying a theme copies pointers and loads nothing
    // again.
    EXPECT_EQ(copy.font(10.0f, false).getTypefacePtr(), theme.sansRegular);
}

TEST(ThemeFont, BeforeLoadingIsThePlatformSans)
{
    const Theme theme;
    // With no typeface loaded the font is described by name and style, which is why bold is
    // checked as a flag and not as a face.
    const auto font = theme.font(13.0f, true);
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE(font.isBold());
    EXPECT_EQ(font.getHeight(), 13.0f);
}

TEST(ThemeFont, AFamilyOverridesTheEmbeddedFaces)
{
    auto theme = Theme::fromJson(R"({"font": {"family": "DejaVu Sans"}})");
    // Loading comes after the family was set and must not displace it.
    theme.loadEmbeddedFaces();
    const auto font = theme.font(12.0f, true);
    EXPECT_EQ(font.getTypefaceName(), "DejaVu Sans");
    EXPECT_TRUE(font.isBold());
    // The embedded bold face is loaded at this point, so this shows that it was passed over and
    // not just absent.
    EXPECT_NE(font.getTypefacePtr(), theme.sansBold);
}

} // namespace
