// One response measurement of the unit at 48 kHz, as the probe thread runs it after a knob moves:
// 57 settling blocks and 128 capture blocks of 256 samples on a fresh port, and the 32768-point
// transform. Arguments: 0 for the defaults, 1 for every band and filter in.

#include "client/hw/display/HwProbe.h"

#include "client/hw/unit/HwParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void responseMeasurement(benchmark::State& state)
{
    const auto unit = ombrix::makeUnit();
    std::vector<float> values;
    for (const auto& spec : unit.params)
        values.push_back(qelmora::hw::defaultNormalised(spec));
    if (state.range(0) != 0)
        for (size_t i = 0; i < unit.params.size(); ++i)
        {
            const auto& spec = unit.params[i];
            if (spec.id.endsWith("Gain"))
                values[i] = 0.75f;
            if (spec.id == "filters" || spec.id.endsWith("Bell"))
                values[i] = 1.0f;
        }
    const qelmora::hw::ResponseProbe::Cancelled never = [] { return false; };
    qelmora::hw::ResponseProbe::Workspace workspace; // the probe keeps one for its thread
    for (auto _ : state)
    {
        auto curve =
            qelmora::hw::ResponseProbe::measure(unit, values, 48000.0, never, 0.3, workspace);
        benchmark::DoNotOptimize(curve.data());
    }
}

} // namespace

BENCHMARK(responseMeasurement)
    ->Name("ResponseProbe")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
