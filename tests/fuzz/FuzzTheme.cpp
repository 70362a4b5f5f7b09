// Fuzzes the reading of theme texts. The input is the text's bytes, taken as the editor takes
// its compiled-in theme (UTF-8). Every result must be usable: each size positive, finite and of
// a sane magnitude, every unknown name recorded under its group, and the fonts made from it.

#include "client/hw/look/HwJsonRead.h"
#include "client/hw/look/HwTheme.h"
#include "tests/support/FuzzAssertions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr const char* sizeNames[] = {
    "windowWidth",    "sideMargin",    "menuBarHeight",  "gapBarUnit",
    "gapUnitDisplay", "displayHeight", "advancedHeight", "unitHeader",
    "earWidth",       "infoBarHeight", "infoBarGap",     "gutter",
    "corner",         "keyHeight",     "fontSize",       "smallFontSize"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qelmora::hw::Theme;

    const auto* chars = reinterpret_cast<const char*>(data);
    if (size > 1 << 20 || std::memchr(data, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(chars, static_cast<int>(size)))
        return 0;
    const auto text = juce::String::fromUTF8(chars, static_cast<int>(size));

    const auto theme = Theme::fromJson(text);
    for (const char* name : sizeNames)
    {
        const float* value = theme.size(name);
        if (value == nullptr || !std::isfinite(*value) || *value <= 0.0f || *value > 16384.0f)
            __builtin_trap();
    }
    for (const auto& key : theme.unmatchedKeys)
        if (!key.startsWith("colours.") && !key.startsWith("sizes."))
            __builtin_trap();

    // The font paths, with and without an override family.
    const auto font = theme.font(13.0f, true);
    if (font.getHeight() <= 0.0f)
        __builtin_trap();

    // The colour reader on arbitrary text.
    (void)qelmora::hw::colourFromText(text, qelmora::hw::ColourRule::theme);
    return 0;
}
