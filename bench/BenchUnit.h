#pragma once

#include "bench/AllIn.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/BrovaEngine.h"
#include "units/ombrix/OmbrixPort.h"

#include <vector>

// The benchmarks' settings as our processor and the unit's port take them.
namespace qmbench
{
inline void setAllIn(qelmora::hw::Processor& p)
{
    for (const auto& v : kAllIn)
        p.parameter(v.id)->setValueNotifyingHost(v.value);
}

// The processor's current values, in the order its port takes them.
inline std::vector<float> valuesOf(const qelmora::hw::Processor& p)
{
    std::vector<float> values;
    for (auto* param : p.unitParameters())
        values.push_back(param->getValue());
    return values;
}

// The engine's settings as the port sets them from the processor's values.
inline brova::Settings engineSettingsOf(const qelmora::hw::Processor& p, double rate, int blockSize)
{
    ombrix::OmbrixPort port;
    port.apply(valuesOf(p).data());
    port.prepare(rate, blockSize);
    return port.engine().settings();
}
} // namespace qmbench
