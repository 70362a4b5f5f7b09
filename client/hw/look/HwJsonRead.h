#pragma once

#include <juce_graphics/juce_graphics.h>

// Defensive readers shared by everything that reads the unit's compiled-in JSON texts (the
// faceplate layout, the theme). A future unit's texts may be hand-written, so nothing a text says
// can crash, hang or make a later stage allocate without bound: numbers come back finite and
// limited, integers are converted only after a range check, and nesting is bounded before the
// framework's recursive parser ever sees the text. Any thread; no shared state.

namespace qelmora::hw
{

// Deepest array and object nesting a text may have; deeper text is refused before parsing.
constexpr int maxJsonDepth = 256;

// Largest magnitude a number read from a text keeps: far beyond any art size, angle or scale value
// a unit uses, small enough that every product with a UI scale still fits an int.
constexpr float maxJsonNumber = 1.0e6f;

// Parses text as JSON. Fails, with the framework parser's error text or a sentence about the
// nesting, when it does not parse; never throws.
juce::Result parseJson(const juce::String& text, juce::var& result);

// A JSON value converted as values generally are: a number unchanged, a text by its leading
// number, true as 1, false, null and anything else as 0. Non-finite values give fallback; the
// rest is limited to +-maxJsonNumber.
float numberOf(const juce::var& value, float fallback = 0.0f);

// True when the value is a JSON number (integer or floating point), not a text or a boolean.
bool isJsonNumber(const juce::var& value);

// A float truncated toward zero and limited to lo..hi; NaN gives lo.
int clampedInt(float value, int lo, int hi);

// How a colour text fills the alpha of a colour given without one.
enum class ColourRule
{
    // "ff" always goes in front of the digits: six give an opaque colour, eight keep their alpha.
    layout,
    // "ff" goes in front of exactly six digits; any other count is read as AARRGGBB as it stands.
    theme
};

// A colour text: leading '#' characters removed, characters that are not hex digits skipped,
// the rule's "ff" put in front, and of more than eight digits the last eight counted. Digits are
// counted, not characters, so "#2FB58C " (a trailing space) is the opaque colour.
juce::Colour colourFromText(const juce::String& text, ColourRule rule);

} // namespace qelmora::hw
