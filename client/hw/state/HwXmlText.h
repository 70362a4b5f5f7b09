#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Host state chunks and preset files are outside input, read with the framework's XML parser.
// These checks run first, so that the parser only ever sees text of the plain kind we write.
namespace qelmora::hw::xmltext
{
// True when the text is plain XML the parser reads safely: nesting at most maxDepth, ASCII tag
// and attribute names, quoted attributes, XML's own entities and real character references only,
// no declarations (the parser expands entities from them without limit) and no processing
// instruction after the first element (one followed by text sends the parser into an endless
// loop). Comments and CDATA are skipped. Truncated text passes: the parser refuses it.
bool isSafeToParse(const juce::String& text, int maxDepth);

// True for a name the check above takes for a tag or an attribute: a letter, "_" or ":", then
// letters, digits and "_:.-", all ASCII. Whatever is written as a name must be one of these.
bool isPlainName(const juce::String& name);

// The whole text as an integer: an optional sign, then decimal digits only. A run of digits too
// long for 64 bits saturates, so that a huge number still reads as large.
std::optional<juce::int64> wholeInteger(const juce::String& text);

// Children of one tag, matched exactly: the framework's own lookups also match other letter
// cases, and assert on them.
const juce::XmlElement* childByTag(const juce::XmlElement& parent, juce::StringRef tag);
std::vector<juce::XmlElement*> childrenByTag(const juce::XmlElement& parent, juce::StringRef tag);

// The whole text as a finite decimal number, or nothing: the framework's reader takes a leading
// part, so "1.2.3" or "1-2" would otherwise read as 1; "nan", "inf" and overflow are refused.
std::optional<double> wholeNumber(const juce::String& text);
} // namespace qelmora::hw::xmltext
