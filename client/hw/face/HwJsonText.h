#pragma once

#include <juce_core/juce_core.h>

// The compiled-in JSON texts (theme, faceplate layout) are read as outside input: a later unit's
// texts may be hand-written. This check runs before the framework's JSON reader, which recurses
// once per nesting level, asserts on an empty property name or a "-" that no digit follows, and
// overflows a signed 64-bit integer on a long run of digits. Text that passes reads safely; text
// that does not is refused as a whole, as if it were not JSON.
namespace qelmora::hw::jsontext
{
// True when the text nests arrays and objects at most maxDepth (and 64) deep, names no member
// "", has a digit after every "-" outside strings, and has no number whose whole part runs to
// more than 18 digits. Strings are skipped by the reader's own rules (either quote, backslash escapes).
// Any thread.
bool isSafeToParse(const juce::String& text, int maxDepth) noexcept;
} // namespace qelmora::hw::jsontext
