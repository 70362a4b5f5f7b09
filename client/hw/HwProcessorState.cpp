/*
 * Answers the host's questions about programs from the preset list in the unit's spec.
 */
#include "client/hw/HwProcessor.h"

// Programs, the host state chunk, view properties and A/B compare.

namespace qelmora::hw
{

int Processor::getNumPrograms()
{
    // An empty preset list still counts as one program, whose name then reads "Init".
    return juce::jmax(1, static_cast<int>(unitSpec.presets.size()));
}

int Processor::getCurrentProgram()
{
    return currentProgram;
}

void Processor::setCurrentProgram(int index)
{
    juce::ignoreUnused(index);
}

const juce::String Processor::getProgramName(int index)
{
    // An index out of range and a preset without a name both fall through to "Init".
    if (index >= 0 && index < static_cast<int>(unitSpec.presets.size())
        && unitSpec.presets[static_cast<size_t>(index)].name.isNotEmpty())
        return unitSpec.presets[static_cast<size_t>(index)].name;
    return "Init";
}

void Processor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::ignoreUnused(destination);
}

void Processor::setStateInformation(const void* data, int sizeInBytes)
{
    juce::ignoreUnused(data, sizeInBytes);
}

} // namespace qelmora::hw
