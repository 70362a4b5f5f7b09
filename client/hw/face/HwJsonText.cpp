#include "client/hw/face/HwJsonText.h"

namespace qelmora::hw::jsontext
{
namespace
{
// An int64 holds every 18-digit number; the reader builds the whole part in one before it looks
// for a fraction or an exponent.
constexpr int maxWholeDigits = 18;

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
    int depth = 0;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        const auto c = *p;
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
            if (empty && c == '"' && *p.findEndOfWhitespace() == ':')
                return false;
            continue;
        }
        if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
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
