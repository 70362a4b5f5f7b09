/*
 * Checks XML text before the framework parses it, and reads names, numbers and children strictly.
 * isSafeToParse moves one cursor, shared by its local helpers, through the text, counts open
 * elements and leaves at the first thing outside the plain form. It builds no tree and does not
 * match closing tags to opening ones, so a pass means only that parsing may be tried. The number
 * readers return nothing for malformed text, not a partial value.
 */
#include "client/hw/state/HwXmlText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace qelmora::hw::xmltext
{
namespace
{
constexpr int maxNumberLength = 64;

// Names the framework's XML classes accept without complaint. Ours are all of this kind.
bool isNameStart(juce::juce_wchar c)
{
    return c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The terminating zero is no name character, so loops over this test stop at the end of the text
// by themselves.
bool isNameBody(juce::juce_wchar c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// XML's five entities and references to characters that can exist. The parser reads any other
// reference as its bare name, so a value of "&12;" would load as 12.
bool isKnownReference(juce::String::CharPointerType p)
{
    // p is a copy, so the caller's cursor stays on the ampersand.
    for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (p.compareUpTo(juce::CharPointer_ASCII(name), static_cast<int>(std::strlen(name))) == 0)
            return true;
    if (*++p != '#')
        return false;
    ++p;
    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    constexpr juce::int64 maxCodePoint = 0x10ffff;
    juce::int64 code = 0;
    int digits = 0;
    for (; !p.isEmpty() && *p != ';'; ++p, ++digits)
    {
        const int digit =
            hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                : (juce::CharacterFunctions::isDigit(*p) ? static_cast<int>(*p - '0') : -1);
        if (digit < 0)
            return false;
        code = code * (hex ? 16 : 10) + digit;
        // Tested at each digit, so a long run of digits leaves before code can overflow. "&#x41;"
        // gives 4, then 4 * 16 + 1 = 65.
        if (code > maxCodePoint)
            return false;
    }
    // Refuses "&#;", "&#0;" and a reference that the text ends in.
    return *p == ';' && digits > 0 && code > 0;
}
} // namespace

bool isPlainName(const juce::String& name)
{
    auto p = name.getCharPointer();
    if (!isNameStart(*p))
        return false;
    while (isNameBody(*p))
        ++p;
    return p.isEmpty();
}

bool isSafeToParse(const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inElements = false;
    auto p = text.getCharPointer();
    auto startsWith = [&p](const char* prefix)
    {
        return p.compareUpTo(juce::CharPointer_ASCII(prefix),
                             static_cast<int>(std::strlen(prefix))) == 0;
    };
    auto skipPast = [&p](const char* terminator)
    {
        const auto found = juce::CharacterFunctions::find(p, juce::CharPointer_ASCII(terminator));
        if (found.isEmpty())
        {
            // Without a terminator the cursor goes to the end, which ends the main loop and lets
            // the truncated text pass.
            p = found;
            return;
        }
        p = found + static_cast<int>(std::strlen(terminator));
    };
    auto readName = [&p]
    {
        if (!isNameStart(*p))
            return false;
        while (isNameBody(*p))
            ++p;
        return true;
    };
    auto skipSpace = [&p]
    {
        while (juce::CharacterFunctions::isWhitespace(*p))
            ++p;
    };

    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            if (*p == '&' && !isKnownReference(p))
                return false;
            ++p;
            continue;
        }
        // The parser looks for the end only after the opening, so "<!-->" and "<?>" open
        // sections that run on; read any other way, they hide declarations from this check.
        if (startsWith("<!--"))
        {
            p += 4;
            skipPast("-->");
            continue;
        }
        if (startsWith("<![CDATA["))
        {
            skipPast("]]>");
            continue;
        }
        if (startsWith("<?"))
        {
            if (inElements)
                return false;
            p += 2;
            skipPast("?>");
            continue;
        }
        if (startsWith("</"))
        {
            --depth;
            skipPast(">");
            continue;
        }

        // The parser's reading of a damaged tag may differ from this one, so from the first
        // element on there may be no instruction anywhere, in quotes or not.
        if (!inElements)
        {
            // This searches all the remaining text, so doing it once is enough.
            if (p.indexOf(juce::CharPointer_ASCII("<?")) >= 0)
                return false;
            inElements = true;
        }

        ++p;
        // Declarations such as "<!DOCTYPE" end here: no branch above takes them, and "!" cannot
        // start a name. The depth is tested as each tag opens, so with maxDepth 2 the third tag of
        // "<a><b><c>" is refused.
        if (++depth > maxDepth || !readName())
            return false;
        for (;;)
        {
            skipSpace();
            if (p.isEmpty())
                return true;
            if (*p == '>')
            {
                ++p;
                break;
            }
            if (*p == '/')
            {
                ++p;
                if (*p != '>')
                    return false;
                ++p;
                // No closing tag will follow to give this level back.
                --depth;
                break;
            }
            if (!readName())
                return false;
            skipSpace();
            if (*p != '=')
                return false;
            ++p;
            skipSpace();
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            // Only the quote that opened the value ends it, so a ">" or "/" inside neither closes
            // the tag nor changes the depth.
            for (++p; !p.isEmpty() && *p != quote; ++p)
                if (*p == '&' && !isKnownReference(p))
                    return false;
            if (!p.isEmpty())
                ++p;
        }
    }
    return true;
}

std::optional<double> wholeNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > maxNumberLength ||
        !trimmed.containsOnly("0123456789.-+eE"))
        return std::nullopt;

    const std::string s = trimmed.toStdString();
    const char* first = s.data();
    const char* const last = s.data() + s.size();
    // std::from_chars takes a minus but no plus, so a plus is stepped over here, and "+-5" must be
    // refused or it would read as -5. A lone "+" leaves an empty range, which the conversion
    // reports as an error.
    if (*first == '+' && ++first != last && (*first == '+' || *first == '-'))
        return std::nullopt;
    double v = 0.0;
    const auto [end, error] = std::from_chars(first, last, v);
    // For "1-2" the conversion stops before the minus, so end differs from last.
    if (error != std::errc() || end != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<juce::int64> wholeInteger(const juce::String& text)
{
    const auto trimmed = text.trim();
    const bool negative = trimmed.startsWithChar('-');
    const auto digits = (negative || trimmed.startsWithChar('+')) ? trimmed.substring(1) : trimmed;
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    constexpr int maxDigits = 18; // below 2^63
    // Leading zeros do not count, so "0007" is one digit long. Nineteen or more digits go straight
    // to the limit on the side of the sign; eighteen fit with either sign.
    if (digits.trimCharactersAtStart("0").length() > maxDigits)
        return negative ? std::numeric_limits<juce::int64>::min()
                        : std::numeric_limits<juce::int64>::max();
    const auto magnitude = digits.getLargeIntValue();
    return negative ? -magnitude : magnitude;
}

// Gives the first match among the direct children, or null; the element still belongs to parent.
const juce::XmlElement* childByTag(const juce::XmlElement& parent, juce::StringRef tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}

// Matches come in document order; the pointers are borrowed and last only while parent keeps those
// children.
std::vector<juce::XmlElement*> childrenByTag(const juce::XmlElement& parent, juce::StringRef tag)
{
    std::vector<juce::XmlElement*> found;
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            found.push_back(child);
    return found;
}
} // namespace qelmora::hw::xmltext
