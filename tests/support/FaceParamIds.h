#pragma once

#include "client/hw/unit/HwParams.h"

namespace qmtest
{
// Every host parameter's id that a layout may bind: the unit's own and the bypass.
inline juce::StringArray faceParamIds(const qelmora::hw::UnitSpec& unit)
{
    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add(p.id);
    ids.add(qelmora::hw::bypassId);
    return ids;
}
} // namespace qmtest
