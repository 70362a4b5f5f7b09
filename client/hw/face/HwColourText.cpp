#include "client/hw/face/HwColourText.h"

namespace qelmora::hw
{
juce::uint32 colourFromText(const juce::String& text, ColourDigits rule) noexcept
{
    // Shifting in every digit keeps the last eight without building a string.
    juce::uint32 value = 0;
    int digits = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(*p);
        if (digit < 0)
            continue;
        value = (value << 4) | static_cast<juce::uint32>(digit);
        ++digits;
    }

    constexpr juce::uint32 opaque = 0xff000000u;
    switch (rule)
    {
    case ColourDigits::opaqueWhenSix:
        return digits == 6 ? (opaque | value) : value;
    case ColourDigits::alwaysPrefixed:
        // "ff" then the digits, last eight: six digits come out opaque, seven keep one "f" above
        // them, eight or more stand as they are.
        if (digits >= 8)
            return value;
        return static_cast<juce::uint32>((juce::uint64{0xff} << (4 * digits)) | value);
    }
    return value;
}
} // namespace qelmora::hw
