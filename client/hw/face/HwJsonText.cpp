#include "client/hw/face/HwJsonText.h"

#include <array>

namespace qelmora::hw::jsontext
{
namespace
{
// An int64 holds every 18-digit number; the reader builds the whole part in one before it looks
// for a fraction or an exponent.
constexpr int maxWholeDigits = 18;
// Deeper than this is refused whatever the caller allows: it bounds the record of which levels
// are objects.
constexpr int deepestLevel = 64;

bool isDigit(juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isNumberBody(juce::juce_wchar c) noexcept
{
    return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}
} // namespace

bool isSafeToParse(const juce::String& text, int maxDepth) noexcept
{
    maxDepth = std::min(maxDepth, deepestLevel);
    // Whether each open level is an object, and whether a member name comes next: the reader
    // makes a name of the string there before it looks any further, and asserts when it is "".
    std::array<bool, deepestLevel + 1> inObject{};
    bool nameNext = false;
    int depth = 0;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace(c))
        {
            ++p;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            // A string, as the reader ends it: the same quote, a backslash escaping the next
            // character.
            ++p;
            const bool empty = *p == c;
            while (!p.isEmpty() && *p != c)
            {
                if (*p == '\\' && !(p + 1).isEmpty())
                    ++p;
                ++p;
            }
            if (p.isEmpty())
                return true; // unterminated: the reader refuses it
            ++p;
            if (empty && nameNext)
                return false;
            nameNext = false;
            continue;
        }
        nameNext = false;
        if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
            inObject[static_cast<size_t>(depth)] = c == '{';
            nameNext = c == '{';
        }
        else if (c == ']' || c == '}')
        {
            depth = std::max(0, depth - 1);
        }
        else if (c == ',')
        {
            nameNext = depth > 0 && inObject[static_cast<size_t>(depth)];
        }
        else if (c == '-' || isDigit(c))
        {
            if (c == '-')
            {
                p = (p + 1).findEndOfWhitespace();
                if (!isDigit(*p))
                    return false;
            }
            int digits = 0;
            while (isDigit(*p))
            {
                if (++digits > maxWholeDigits)
                    return false;
                ++p;
            }
            while (isNumberBody(*p))
                ++p;
            continue;
        }
        ++p;
    }
    return true;
}
} // namespace qelmora::hw::jsontext
