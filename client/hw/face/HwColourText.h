#pragma once

#include <juce_core/juce_core.h>

// The one reader of colour texts ("#2FB58C", "802FB58C"), shared by the theme and the faceplate
// layout. Texts are outside input: any character that is not a hex digit (leading "#"s, spaces,
// stray letters) is skipped, and only the hex digits count towards the rules below, so
// "#2FB58C " with a trailing space is the same opaque colour as "#2FB58C".
namespace qelmora::hw
{
enum class ColourDigits
{
    // Exactly six digits are RRGGBB with full opacity; any other count is AARRGGBB as it stands,
    // so "FFF" is 0x00000FFF (transparent). The theme's rule.
    opaqueWhenSix,
    // "ff" is always put in front, so six digits are opaque and eight keep their own alpha. The
    // layout's rule.
    alwaysPrefixed,
};

// The ARGB value of the text's hex digits; of more than eight, the last eight count. No digits
// give 0 (0x000000ff with alwaysPrefixed: "ff" alone). Any thread.
juce::uint32 colourFromText(const juce::String& text, ColourDigits rule) noexcept;
} // namespace qelmora::hw
