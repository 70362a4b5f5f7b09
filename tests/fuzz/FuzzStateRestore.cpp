// Fuzzes the restore of host state chunks. The first input byte picks what the rest is: even, the
// XML text, wrapped here as the framework wraps it; odd, the chunk's bytes as a host hands them
// over. Whatever was restored, every parameter, the live snapshot and the other slot must hold
// finite values in range, and saving then restoring must keep every parameter's plain value.

#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"
#include "tests/support/FuzzAssertions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
bool usable(float v)
{
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

bool sane(qelmora::hw::Processor& p)
{
    for (auto* prm : p.getParameters())
        if (!usable(prm->getValue()))
            return false;
    for (float v : p.undoHistory.capture().values)
        if (!usable(v))
            return false;
    for (float v : p.getOtherSlot().values)
        if (!usable(v))
            return false;
    return p.getUserPresetName().length() <= qelmora::hw::Processor::maxNameLength &&
           p.getCurrentProgram() >= 0 && p.getCurrentProgram() < p.getNumPrograms();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qelmora::hw::Processor;

    // This thread is the message thread, as a host's would be; all is shut down in order at exit.
    struct Session
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Processor processor{ombrix::makeUnit()};
        Processor second{ombrix::makeUnit()};
    };
    static Session session;
    auto& processor = session.processor;
    auto& second = session.second;
    if (size == 0 || size > 1 << 20)
        return 0;

    juce::MemoryBlock chunk;
    if ((data[0] & 1) == 0)
    {
        juce::MemoryOutputStream out(chunk, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(size));
        out.write(data + 1, size - 1);
        out.writeByte(0);
    }
    else
    {
        chunk.append(data + 1, size - 1);
    }

    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    if (!sane(processor))
        __builtin_trap();
    processor.selectCompareSlot(
        processor.getCompareSlot() == Processor::Slot::A ? Processor::Slot::B : Processor::Slot::A);
    if (!sane(processor))
        __builtin_trap();

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    second.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // The chunk holds plain values, so a switch kept between its two values comes back on one.
    const auto& a = processor.getParameters();
    const auto& b = second.getParameters();
    for (int i = 0; i < a.size(); ++i)
    {
        auto* ra = dynamic_cast<juce::RangedAudioParameter*>(a[i]);
        const float expected = ra != nullptr
                                   ? ra->convertTo0to1(ra->convertFrom0to1(ra->getValue()))
                                   : a[i]->getValue();
        if (std::abs(expected - b[i]->getValue()) > 1.0e-5f)
            __builtin_trap();
    }
    return 0;
}
