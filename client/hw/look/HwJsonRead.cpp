#include "client/hw/look/HwJsonRead.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qelmora::hw
{
namespace
{
// The framework's number readers accumulate integer digits and exponent digits in fixed-width
// signed integers without a check. Literals that could overflow them are rewritten, value kept,
// into a form they read safely: "0.<significant digits>e<exponent>".
constexpr int maxIntegerDigits = 18;  // a 19th digit can overflow a signed 64-bit integer
constexpr int maxExponentDigits = 5;  // far beyond any double's exponent, far below an int's
constexpr int maxMantissaDigits = 17; // all that a double can hold, plus the readers' rounding
constexpr std::int64_t exponentCeiling = 400; // beyond this a double is infinite or zero

using Text = std::u32string; // indexed in constant time, unlike the framework's UTF-8 strings

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

Text toText(const juce::String& s)
{
    const auto utf32 = s.toUTF32();
    return Text(reinterpret_cast<const char32_t*>(utf32.getAddress()), utf32.length());
}

juce::String fromText(const Text& t)
{
    return juce::String(
        juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(t.c_str())));
}

struct Literal
{
    size_t end = 0; // index just past the literal
    bool risky = false;
    std::string safe; // the replacement when risky
};

// The number literal starting at index start of text (digits, an optional fraction and an
// optional exponent, as the framework reads them); the sign, when there is one, is before start.
Literal scanLiteral(const Text& text, size_t start)
{
    const auto length = text.size();
    auto i = start;
    std::string digits; // integer and fraction digits, in order
    int integerDigits = 0;
    while (i < length && isDigit(text[i]))
        digits.push_back(static_cast<char>(text[i++]));
    integerDigits = static_cast<int>(digits.size());
    if (i < length && text[i] == '.')
    {
        ++i;
        while (i < length && isDigit(text[i]))
            digits.push_back(static_cast<char>(text[i++]));
    }

    std::int64_t exponent = 0;
    int exponentSignificant = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        bool negative = false;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            negative = text[j++] == '-';
        if (j < length && isDigit(text[j]))
        {
            while (j < length && isDigit(text[j]))
            {
                const auto d = static_cast<int>(text[j++] - '0');
                if (exponentSignificant > 0 || d != 0)
                    ++exponentSignificant;
                if (exponent < exponentCeiling * 10)
                    exponent = exponent * 10 + d;
            }
            if (negative)
                exponent = -exponent;
            i = j;
        }
    }

    Literal literal;
    literal.end = i;
    literal.risky = integerDigits > maxIntegerDigits || exponentSignificant > maxExponentDigits;
    if (!literal.risky)
        return literal;

    const auto firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos)
    {
        literal.safe = "0";
        return literal;
    }
    const auto decimalExponent = static_cast<std::int64_t>(integerDigits) -
                                 static_cast<std::int64_t>(firstSignificant) + exponent;
    if (decimalExponent > exponentCeiling)
        literal.safe = "1e400"; // read as infinity
    else if (decimalExponent < -exponentCeiling)
        literal.safe = "0";
    else
        literal.safe = "0." + digits.substr(firstSignificant, maxMantissaDigits) + "e" +
                       std::to_string(decimalExponent);
    return literal;
}

// The text with every risky number literal outside strings rewritten. Fails where the
// framework's parser would recurse too deeply (nesting beyond maxJsonDepth) or stop on a
// framework assertion (an object member without a name, a '-' without a number). Strings are
// skipped the way that parser reads them, so the two agree on what is a bracket, a key or a
// number up to the first place where that parser fails anyway.
juce::Result makeSafeForParser(const juce::String& original, juce::String& safe)
{
    const auto text = toText(original);
    Text out;
    bool rewritten = false;
    size_t copiedUpTo = 0;
    int depth = 0;
    std::vector<bool> inObject(static_cast<size_t>(maxJsonDepth) + 1, false);
    bool keyNext = false;
    const auto length = text.size();
    for (size_t i = 0; i < length;)
    {
        const auto c = text[i];
        if (juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c)))
        {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            const auto start = i++;
            while (i < length && text[i] != c)
                i += text[i] == '\\' ? 2 : 1;
            if (keyNext && i == start + 1)
                return juce::Result::fail("an object has a member without a name");
            keyNext = false;
            ++i;
            continue;
        }
        keyNext = false;
        if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return juce::Result::fail("arrays and objects nest deeper than " +
                                          juce::String(maxJsonDepth) + " levels");
            inObject[static_cast<size_t>(depth)] = c == '{';
            keyNext = c == '{';
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax(0, depth - 1);
        }
        else if (c == ',')
        {
            keyNext = inObject[static_cast<size_t>(depth)];
        }
        else if (c == '-')
        {
            auto j = i + 1;
            while (j < length &&
                   juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(text[j])))
                ++j;
            if (j == length || !isDigit(text[j]))
                return juce::Result::fail("a '-' is not followed by a number");
        }
        else if (isDigit(c))
        {
            const auto literal = scanLiteral(text, i);
            if (literal.risky)
            {
                out.append(text, copiedUpTo, i - copiedUpTo);
                out.append(literal.safe.begin(), literal.safe.end());
                copiedUpTo = literal.end;
                rewritten = true;
            }
            i = literal.end;
            continue;
        }
        ++i;
    }
    if (rewritten)
    {
        out.append(text, copiedUpTo, Text::npos);
        safe = fromText(out);
    }
    else
    {
        safe = original;
    }
    return juce::Result::ok();
}

// A text's leading number, read without handing the framework a literal it cannot read safely.
double leadingNumber(const juce::String& original)
{
    const auto text = toText(original.trimStart());
    const auto length = text.size();
    size_t start = 0;
    if (start < length && (text[start] == '+' || text[start] == '-'))
        ++start;
    if (start < length && (isDigit(text[start]) || text[start] == '.'))
    {
        const auto literal = scanLiteral(text, start);
        if (literal.risky)
            return (text[0] == '-' ? -1.0 : 1.0) * juce::String(literal.safe).getDoubleValue();
    }
    return original.getDoubleValue();
}

float limited(double value, float fallback)
{
    if (std::isnan(value))
        return fallback;
    const auto limit = static_cast<double>(maxJsonNumber);
    return static_cast<float>(juce::jlimit(-limit, limit, value));
}
} // namespace

juce::Result parseJson(const juce::String& text, juce::var& result)
{
    result = juce::var();
    juce::String safe;
    const auto check = makeSafeForParser(text, safe);
    if (check.failed())
        return check;
    return juce::JSON::parse(safe, result);
}

bool isJsonNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

float numberOf(const juce::var& value, float fallback)
{
    if (isJsonNumber(value))
        return limited(static_cast<double>(value), fallback);
    if (value.isString())
        return limited(leadingNumber(value.toString()), fallback);
    if (value.isBool())
        return static_cast<bool>(value) ? 1.0f : 0.0f;
    return 0.0f;
}

int clampedInt(float value, int lo, int hi)
{
    if (std::isnan(value))
        return lo;
    const auto t = std::trunc(static_cast<double>(value));
    return static_cast<int>(juce::jlimit(static_cast<double>(lo), static_cast<double>(hi), t));
}

juce::Colour colourFromText(const juce::String& text, ColourRule rule)
{
    auto rest = text;
    while (rest.startsWithChar('#'))
        rest = rest.substring(1);

    juce::String digits;
    for (auto p = rest.getCharPointer(); !p.isEmpty(); ++p)
        if (juce::CharacterFunctions::getHexDigitValue(*p) >= 0)
            digits << juce::String::charToString(*p);

    if (rule == ColourRule::layout || digits.length() == 6)
        digits = "ff" + digits;
    if (digits.length() > 8)
        digits = digits.getLastCharacters(8);
    return juce::Colour(static_cast<juce::uint32>(digits.getHexValue64() & 0xffffffffu));
}

} // namespace qelmora::hw
