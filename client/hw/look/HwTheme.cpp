/*
 * Builds a Theme from a theme text, finds its tokens by name and makes its fonts. fromJson starts
 * from the built-in defaults and overrides the tokens the text names, finding each through the
 * same lookups that colour and size offer to callers. The typefaces are not part of the text:
 * loadEmbeddedFaces fills their slots afterwards, and a copy of the theme holds what the slots
 * held when it was made, so loading comes before copying. font and condensedFont then choose
 * between the override family, the loaded faces and the platform's own.
 */
#include "client/hw/look/HwTheme.h"

#include "client/hw/look/HwBrand.h"
#include "client/hw/look/HwJsonRead.h"

#include <cmath>

namespace qelmora::hw
{
namespace
{
// A size beyond this is not a size: the editor turns sizes into integer pixels, and a value far
// beyond any screen would overflow them.
constexpr float maxSize = 16384.0f;

// One lookup serves both overloads of Theme::colour: with Self as const Theme the member pointer
// yields a const colour, so a const theme cannot be changed through the result.
template <typename Self, typename Token>
Token* findColour(Self& theme, const juce::String& name) noexcept
{
    struct Entry
    {
        const char* name;
        // A pointer to member instead of an address, so that the one static table fits whichever
        // theme is passed in.
        juce::Colour Theme::*token;
    };
    // A colour field without a row here cannot be set from a theme text: its name would end up in
    // unmatchedKeys.
    static const Entry entries[] = {
        {"window", &Theme::window},
        {"menuBar", &Theme::menuBar},
        {"menuBarEdge", &Theme::menuBarEdge},
        {"ink", &Theme::ink},
        {"inkDim", &Theme::inkDim},
        {"keyInk", &Theme::keyInk},
        {"key", &Theme::key},
        {"keyHover", &Theme::keyHover},
        {"accent", &Theme::accent},
        {"onAccent", &Theme::onAccent},
        {"card", &Theme::card},
        {"cardEdge", &Theme::cardEdge},
        {"cardInk", &Theme::cardInk},
        {"cardInkDim", &Theme::cardInkDim},
        {"rule", &Theme::rule},
        {"displayBezel", &Theme::displayBezel},
        {"displayGlass", &Theme::displayGlass},
        {"displayGrid", &Theme::displayGrid},
        {"displayInk", &Theme::displayInk},
        {"displayValue", &Theme::displayValue},
        {"traceA", &Theme::traceA},
        {"traceB", &Theme::traceB},
        {"traceC", &Theme::traceC},
        {"overRed", &Theme::overRed},
        {"learn", &Theme::learn},
        {"panel", &Theme::panel},
        {"panelInk", &Theme::panelInk},
        {"knobCap", &Theme::knobCap},
        {"knobPointer", &Theme::knobPointer},
    };
    for (const auto& entry : entries)
        if (name == entry.name)
            return &(theme.*(entry.token));
    return nullptr;
}

template <typename Self, typename Token>
Token* findSize(Self& theme, const juce::String& name) noexcept
{
    struct Entry
    {
        const char* name;
        // The sizes inherited from EditorSizes fit this type too, since a pointer to a base's
        // member converts to one of the derived struct.
        float Theme::*token;
    };
    static const Entry entries[] = {
        {"windowWidth", &Theme::windowWidth},
        {"sideMargin", &Theme::sideMargin},
        {"menuBarHeight", &Theme::menuBarHeight},
        {"gapBarUnit", &Theme::gapBarUnit},
        {"gapUnitDisplay", &Theme::gapUnitDisplay},
        {"displayHeight", &Theme::displayHeight},
        {"advancedHeight", &Theme::advancedHeight},
        {"unitHeader", &Theme::unitHeader},
        {"earWidth", &Theme::earWidth},
        {"infoBarHeight", &Theme::infoBarHeight},
        {"infoBarGap", &Theme::infoBarGap},
        {"gutter", &Theme::gutter},
        {"corner", &Theme::corner},
        {"keyHeight", &Theme::keyHeight},
        {"fontSize", &Theme::fontSize},
        {"smallFontSize", &Theme::smallFontSize},
    };
    for (const auto& entry : entries)
        if (name == entry.name)
            return &(theme.*(entry.token));
    return nullptr;
}

juce::Typeface::Ptr loadFace(const char* resourceName)
{
    int size = 0;
    const char* bytes = QelHwBrand::getNamedResource(resourceName, size);
    // The size is checked before the cast below, where a negative one would turn into a huge
    // length. The null result makes font and condensedFont fall back.
    if (bytes == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(bytes, static_cast<size_t>(size));
}
} // namespace

// The pointer leads into this theme, so it is valid only as long as the object is.
juce::Colour* Theme::colour(const juce::String& name) noexcept
{
    return findColour<Theme, juce::Colour>(*this, name);
}

const juce::Colour* Theme::colour(const juce::String& name) const noexcept
{
    return findColour<const Theme, const juce::Colour>(*this, name);
}

float* Theme::size(const juce::String& name) noexcept
{
    return findSize<Theme, float>(*this, name);
}

const float* Theme::size(const juce::String& name) const noexcept
{
    return findSize<const Theme, const float>(*this, name);
}

Theme Theme::fromJson(const juce::String& json)
{
    Theme theme;
    juce::var root;
    // Both cases return before any key is read, so unmatchedKeys is empty as well.
    if (json.trim().isEmpty() || parseJson(json, root).failed())
        return theme;

    // A section that is absent or not an object gives null here and is skipped; the other sections
    // still count.
    if (auto* colours = root["colours"].getDynamicObject())
    {
        for (const auto& member : colours->getProperties())
        {
            const auto name = member.name.toString();
            if (auto* token = theme.colour(name))
                *token = colourFromText(member.value.toString(), ColourRule::theme);
            else
                theme.unmatchedKeys.add("colours." + name);
        }
    }

    if (auto* sizes = root["sizes"].getDynamicObject())
    {
        for (const auto& member : sizes->getProperties())
        {
            const auto name = member.name.toString();
            auto* token = theme.size(name);
            if (token == nullptr)
            {
                theme.unmatchedKeys.add("sizes." + name);
                continue;
            }
            // A text counts by its leading number; anything else the editor could not lay out
            // with (zero, negative, not finite, absurdly large) keeps the default.
            const float number = numberOf(member.value, 0.0f);
            // NaN fails both comparisons and the fallback 0 fails the first, so neither needs a
            // test of its own. 16384 is still taken; 16385 leaves the default.
            if (number > 0.0f && number <= maxSize)
                *token = number;
        }
    }

    const auto& fontObject = root["font"];
    if (const auto* font = fontObject.getDynamicObject())
    {
        // Without a "family" entry this is an empty text, which leaves the embedded faces in use.
        theme.fontFamily = font->getProperty("family").toString();
        // Asked first because a missing entry would convert to false and overwrite the default,
        // which is true.
        if (font->hasProperty("bold"))
            theme.fontBold = static_cast<bool>(font->getProperty("bold"));
    }

    return theme;
}

void Theme::loadEmbeddedFaces()
{
    sansRegular = loadFace("DMSansRegular_ttf");
    sansBold = loadFace("DMSansBold_ttf");
    condensedRegular = loadFace("RobotoCondensedRegular_ttf");
    condensedBold = loadFace("RobotoCondensedBold_ttf");
    // Set whether or not the faces loaded, so the name does not tell that they are there; the two
    // condensed slots do.
    condensedFamily = "Roboto Condensed";
}

juce::Font Theme::font(float height, bool bold) const
{
    if (fontFamily.isNotEmpty())
        return juce::Font(fontFamily, height, bold ? juce::Font::bold : juce::Font::plain);

    // Both faces must be there: with one missing, regular and bold text would otherwise come from
    // different families.
    if (sansRegular != nullptr && sansBold != nullptr)
        return juce::Font(bold ? sansBold : sansRegular).withHeight(height);

    return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font Theme::condensedFont(float height, bool bold) const
{
    // The override family has no say while both condensed faces are loaded; it counts only through
    // the fallback to font.
    if (condensedRegular != nullptr && condensedBold != nullptr)
        return juce::Font(bold ? condensedBold : condensedRegular).withHeight(height);
    return font(height, bold);
}
} // namespace qelmora::hw
