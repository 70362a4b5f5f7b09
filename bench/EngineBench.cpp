// Cost of the EQ engine per stereo frame, against the plain per-sample transcription of its
// formulas in the same run. Arguments: block size, and 0 for defaults or 1 for every band and
// filter in.

#include "units/ombrix/BrovaEngine.h"
#include "units/ombrix/OmbrixUnit.h"

#include "bench/BenchUnit.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;

// The engine's defaults, or the benchmarks' "all in" as the unit's port sets it.
brova::Settings settingsFor(bool everythingIn)
{
    if (everythingIn)
    {
        qelmora::hw::Processor p(ombrix::makeUnit());
        qmbench::setAllIn(p);
        return qmbench::engineSettingsOf(p, kRate, 4096);
    }
    brova::Settings s;
    s.sampleRate = kRate;
    return s;
}

template <class Processor> void runBlocks(benchmark::State& state, Processor& p)
{
    const int blockSize = static_cast<int>(state.range(0));
    const auto left = qmtest::noise(blockSize, 0.5f, 1);
    const auto right = qmtest::noise(blockSize, 0.5f, 2);
    std::vector<float> outLeft(left.size()), outRight(right.size());
    for (auto _ : state)
    {
        p.processBlock(left.data(), right.data(), outLeft.data(), outRight.data(), blockSize);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = benchmark::Counter(
        blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void engine(benchmark::State& state, bool portable)
{
    brova::Engine e;
    e.setPortableOnly(portable);
    e.settings() = settingsFor(state.range(1) != 0);
    e.reset();
    state.SetLabel(e.usesFastPath() ? "fma+avx2" : "portable");
    runBlocks(state, e);
}

void BM_Engine(benchmark::State& state)
{
    engine(state, false);
}
void BM_EnginePortable(benchmark::State& state)
{
    engine(state, true);
}

void BM_Transcription(benchmark::State& state)
{
    qmtest::EngineOracle oracle;
    oracle.settings = settingsFor(state.range(1) != 0);
    oracle.reset();
    runBlocks(state, oracle);
}

// On a shared machine other work only ever adds time: with repetitions, the minimum is the
// figure that belongs to the code.
double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void blockSizes(benchmark::internal::Benchmark* b)
{
    for (int everythingIn : {0, 1})
        for (int blockSize : {64, 512, 4096})
            b->Args({blockSize, everythingIn});
    b->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_Engine)->Apply(blockSizes);
BENCHMARK(BM_EnginePortable)->Apply(blockSizes);
BENCHMARK(BM_Transcription)->Apply(blockSizes);

} // namespace

BENCHMARK_MAIN();
