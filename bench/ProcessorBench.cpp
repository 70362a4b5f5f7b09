// What the processor's audio callback costs beside the engine it drives. All run in place on a
// stereo block refilled with the same noise before each call, with the same settings: the
// engine alone (without the unit layer's output stage), the unit's port (values applied, engine
// with the unit layer's gains and coupling filters), and the whole
// processBlock with meters and meter frames, streams off or on, and the same processBlock with a
// port that does nothing, which is the processor's own share. Arguments: block size, and 0
// for the default settings or 1 for every band and filter in.
//
// A reader drains the taps outside the timing before they fill, as the editor's tick would, so
// the streams and frames are measured being written rather than dropped. It drains as seldom as
// that allows: pausing the timer reads the thread's clock through the kernel, which at 32 frames
// a block would add a tenth to the processor's own cost.

#include "bench/BenchUnit.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixPort.h"
#include "units/ombrix/OmbrixUnit.h"

#include "tests/support/EngineSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using qelmora::hw::Processor;

constexpr double kRate = 48000.0;

// A port that does nothing, so that what is left is the processor's own work.
class IdlePort final : public qelmora::hw::Port
{
public:
    void prepare(double, int) override {}
    bool applyBeforePrepare() const override { return false; }
    void reconfigure(double, int) override {}
    void apply(const float* values) override { benchmark::DoNotOptimize(values); }
    void process(float* left, float*, int) override { benchmark::DoNotOptimize(left); }
    void stop() override {}
    int latencySamples() const override { return brova::Engine::kLatency; }
    void setReference(bool) override {}
    bool isReference() const override { return false; }
};

std::unique_ptr<Processor> makeProcessor(benchmark::State& state, bool idlePort = false)
{
    auto unit = ombrix::makeUnit();
    if (idlePort)
        unit.makePort = [] { return std::make_unique<IdlePort>(); };
    auto p = std::make_unique<Processor>(std::move(unit));
    if (state.range(1) != 0)
        qmbench::setAllIn(*p);
    p->prepareToPlay(kRate, static_cast<int>(state.range(0)));
    return p;
}

struct Block
{
    explicit Block(int n)
        : left(qmtest::noise(n, 0.5f, 1)), right(qmtest::noise(n, 0.5f, 2)), buffer(2, n)
    {
    }

    void refill()
    {
        buffer.copyFrom(0, 0, left.data(), buffer.getNumSamples());
        buffer.copyFrom(1, 0, right.data(), buffer.getNumSamples());
    }

    std::vector<float> left, right;
    juce::AudioBuffer<float> buffer;
};

void perFrame(benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_EngineInPlace(benchmark::State& state)
{
    auto reference = makeProcessor(state);
    // The engine as the port sets it, without the unit layer's output stage.
    brova::Engine engine;
    engine.settings() =
        qmbench::engineSettingsOf(*reference, kRate, static_cast<int>(state.range(0)));
    engine.reset();
    state.SetLabel(engine.usesFastPath() ? "fma+avx2" : "portable");

    Block block(static_cast<int>(state.range(0)));
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        block.refill();
        auto* l = block.buffer.getWritePointer(0);
        auto* r = block.buffer.getWritePointer(1);
        engine.processBlock(l, r, l, r, block.buffer.getNumSamples());
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

void BM_PortApplyAndProcess(benchmark::State& state)
{
    auto reference = makeProcessor(state);
    const auto values = qmbench::valuesOf(*reference);
    ombrix::OmbrixPort port;
    port.apply(values.data());
    port.prepare(kRate, static_cast<int>(state.range(0)));

    Block block(static_cast<int>(state.range(0)));
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        block.refill();
        port.apply(values.data());
        port.process(block.buffer.getWritePointer(0), block.buffer.getWritePointer(1),
                     block.buffer.getNumSamples());
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

void drain(Processor& p, std::vector<qelmora::hw::MeterFrame>& frames, std::vector<float>& samples)
{
    p.taps.readFrames(frames.data(), static_cast<int>(frames.size()));
    for (auto* stream : {&p.taps.inMid, &p.taps.outMid, &p.taps.outSide})
        stream->read(samples.data(), static_cast<int>(samples.size()));
}

void processor(benchmark::State& state, bool streams, bool idlePort = false)
{
    auto p = makeProcessor(state, idlePort);
    p->taps.streamsOn = streams;
    Block block(static_cast<int>(state.range(0)));
    juce::MidiBuffer midi;
    std::vector<qelmora::hw::MeterFrame> frames(qelmora::hw::Taps::frameCapacity);
    std::vector<float> samples(qelmora::hw::Taps::streamCapacity);

    // Half of what the smallest FIFO holds, so none of them is ever full.
    const int drainEvery =
        juce::jmax(1, juce::jmin(qelmora::hw::Taps::frameCapacity,
                                 qelmora::hw::Taps::streamCapacity / block.buffer.getNumSamples()) /
                          2);
    int blocks = 0;
    for (auto _ : state)
    {
        block.refill();
        p->processBlock(block.buffer, midi);
        benchmark::ClobberMemory();
        if (++blocks == drainEvery)
        {
            state.PauseTiming();
            drain(*p, frames, samples);
            blocks = 0;
            state.ResumeTiming();
        }
    }
    perFrame(state);
}

void BM_ProcessBlockStreamsOff(benchmark::State& state)
{
    processor(state, false);
}
void BM_ProcessBlockStreamsOn(benchmark::State& state)
{
    processor(state, true);
}
// The processor's share alone: the two above with a port that does nothing.
void BM_ProcessorOwnStreamsOff(benchmark::State& state)
{
    processor(state, false, true);
}
void BM_ProcessorOwnStreamsOn(benchmark::State& state)
{
    processor(state, true, true);
}

// On a shared machine other work only ever adds time: with repetitions, the minimum is the
// figure that belongs to the code.
double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// 1 and 32 frames are what hosts that split blocks for automation hand over.
void blockSizes(benchmark::internal::Benchmark* b)
{
    for (int everythingIn : {0, 1})
        for (int blockSize : {1, 32, 64, 512, 4096})
            b->Args({blockSize, everythingIn});
    b->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_EngineInPlace)->Apply(blockSizes);
BENCHMARK(BM_PortApplyAndProcess)->Apply(blockSizes);
BENCHMARK(BM_ProcessBlockStreamsOff)->Apply(blockSizes);
BENCHMARK(BM_ProcessBlockStreamsOn)->Apply(blockSizes);
BENCHMARK(BM_ProcessorOwnStreamsOff)->Apply(blockSizes);
BENCHMARK(BM_ProcessorOwnStreamsOn)->Apply(blockSizes);

} // namespace
