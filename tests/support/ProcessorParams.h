#pragma once

#include "client/hw/processor/HwProcessor.h"

#include <stdexcept>

namespace qmtest
{
// A processor's parameter by its id; a test naming one the unit lacks stops with that id.
inline juce::RangedAudioParameter& param(qelmora::hw::Processor& p, const char* id)
{
    auto* found = p.parameter(id);
    if (found == nullptr)
        throw std::runtime_error(id);
    return *found;
}
} // namespace qmtest
