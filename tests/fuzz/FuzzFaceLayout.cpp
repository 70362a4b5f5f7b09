// Fuzzes the faceplate layout reader with the unit's own bindings and parameters. Whatever the
// text, the layout must come back with every number finite and limited and every count within
// what the model allows, so that nothing drawn from it later can loop or allocate without bound.

#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/look/HwJsonRead.h"
#include "client/hw/unit/HwParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include "tests/support/FaceParamIds.h"
#include "tests/support/FuzzAssertions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// The limit is inclusive and applies to either sign; a NaN or an infinity fails.
bool bounded(float v)
{
    return std::isfinite(v) && std::abs(v) <= qelmora::hw::maxJsonNumber;
}

// Only position and size are tested, so a negative width passes, and the right or bottom edge may
// lie beyond the limit.
bool bounded(juce::Rectangle<float> r)
{
    return bounded(r.getX()) && bounded(r.getY()) && bounded(r.getWidth()) &&
           bounded(r.getHeight());
}

bool consistent(const qelmora::hw::ControlSpec& c)
{
    using qelmora::hw::ControlSpec;
    const float numbers[] = {c.cx,
                             c.cy,
                             c.r,
                             c.x,
                             c.y,
                             c.w,
                             c.h,
                             c.minAngle,
                             c.maxAngle,
                             c.pivotX,
                             c.pivotY,
                             c.litValue,
                             c.refDbfs,
                             c.angleDefault,
                             c.strip.frameSize.x,
                             c.strip.frameSize.y,
                             c.strip.drawWidth,
                             c.strip.drawHeight,
                             c.strip.angleFirst,
                             c.strip.angleLast};
    for (const auto v : numbers)
        if (!bounded(v))
            return false;
    // Both lists vary in length, and an empty one passes.
    for (const auto& [value, angle] : c.scale)
        if (!bounded(value) || !bounded(angle))
            return false;
    for (const auto a : c.angles)
        if (!bounded(a))
            return false;
    // The kind test relies on knob being the lowest enumerator and display the highest; a kind
    // added after display would trap here. defaultPos is held strictly below the fixed maximum,
    // not below c.positions, so 0 passes even with no positions. The needle and the right edge of
    // the art need only be finite, as they may exceed the limit for a single number.
    return c.kind >= ControlSpec::knob && c.kind <= ControlSpec::display && c.positions >= 0 &&
           c.positions <= ControlSpec::maxPositions && c.defaultPos >= 0 &&
           c.defaultPos < ControlSpec::maxPositions && c.frames >= 0 &&
           c.frames <= ControlSpec::maxFrames && c.strip.count >= 0 &&
           c.strip.count <= ControlSpec::maxFrames && bounded(c.bounds) &&
           std::isfinite(c.needle) && std::isfinite(c.artArea().getRight());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qelmora::hw::FaceLayout;

    // Built on the first input and reused for later ones; the ids are taken from the unit, so it
    // must come first.
    static const auto unit = ombrix::makeUnit();
    static const auto paramIds = qmtest::faceParamIds(unit);

    const auto* chars = reinterpret_cast<const char*>(data);
    // The shift binds before the comparison, so up to 1048576 bytes pass, which also keeps the
    // casts to int in range. A zero byte would end the text early. Empty input goes on to the
    // parser.
    if (size > 1 << 20 || std::memchr(data, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(chars, static_cast<int>(size)))
        return 0;
    const auto text = juce::String::fromUTF8(chars, static_cast<int>(size));

    const auto layout = FaceLayout::parse(text, paramIds, unit.face.bindings);
    // One-way rule: no errors means version 1. A layout with errors still goes through each check
    // below.
    if (layout.errors.isEmpty() && layout.version != 1)
        __builtin_trap();
    if (!bounded(layout.artWidth) || !bounded(layout.artHeight) || !bounded(layout.artScale))
        __builtin_trap();
    for (const auto& badge : layout.badges)
        if (!bounded(badge.rect) || !bounded(badge.nameFrac) || !bounded(badge.opacity))
            __builtin_trap();
    // Any match for the id will do, so controls sharing an id are not told apart here.
    for (const auto& c : layout.controls)
        if (!consistent(c) || layout.find(c.id) == nullptr)
            __builtin_trap();

    // Validation only reports, so running it again on its own output adds the same sentences.
    auto again = layout;
    // Errors from parsing are dropped first, so the count starts from validation alone. With 3
    // sentences after the first pass, the copy starts at 3 and must end at 6; with none, both stay
    // at 0.
    again.errors.clear();
    again.validate(paramIds);
    auto twice = again;
    twice.validate(paramIds);
    if (twice.errors.size() != 2 * again.errors.size())
        __builtin_trap();
    return 0;
}
