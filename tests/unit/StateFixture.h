#pragma once

#include <gtest/gtest.h>

#include "client/hw/processor/HwProcessor.h"
#include "tests/support/ProcessorParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include <cmath>
#include <memory>

// A processor of this unit, and the checks every state test shares.
namespace statetest
{
using qelmora::hw::Processor;

inline std::unique_ptr<Processor> makeProcessor(std::vector<qelmora::hw::Preset> presets = {})
{
    auto unit = ombrix::makeUnit();
    if (!presets.empty())
        unit.presets = std::move(presets);
    return std::make_unique<Processor>(std::move(unit));
}

using qmtest::param;

// A user's change: one gesture, as a faceplate control makes it.
inline void turn(Processor& p, const char* id, float normalised)
{
    auto& prm = param(p, id);
    p.undoHistory.beginGesture(prm); // as the editor's controls do
    prm.setValueNotifyingHost(normalised);
    prm.endChangeGesture();
}

inline juce::MemoryBlock saveState(Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline juce::MemoryBlock wrap(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(xmlText.getNumBytesAsUTF8() + 1));
    out.write(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() + 1);
    out.flush();
    return block;
}

inline juce::String chunkText(const juce::MemoryBlock& block)
{
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    return xml != nullptr ? xml->toString() : juce::String();
}

// Whatever came in, every parameter, the live snapshot and the other slot hold usable values.
inline void expectSane(Processor& p)
{
    for (auto* prm : p.getParameters())
    {
        const float v = prm->getValue();
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << prm->getName(64) << " = " << v;
    }
    for (float v : p.undoHistory.capture().values)
        EXPECT_TRUE(std::isfinite(v));
    for (float v : p.getOtherSlot().values)
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
    EXPECT_LE(p.getUserPresetName().length(), Processor::maxNameLength);
    EXPECT_GE(p.getCurrentProgram(), 0);
    EXPECT_LT(p.getCurrentProgram(), p.getNumPrograms());
}
// Three programs: "Init" and two that move the HF gain either way.
inline std::vector<qelmora::hw::Preset> threePresets()
{
    return {{"Init", {}}, {"Bright", {{"hfGain", 6.0f}}}, {"Dark", {{"hfGain", -6.0f}}}};
}
} // namespace statetest
