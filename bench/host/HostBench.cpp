// The built LV2 in a host loop: loaded through the framework's LV2 hosting as a host would, fed
// stereo noise in place at 48 kHz, every band and filter in. Beside it, in the same run, a
// pass-through built with the same wrapper: what the wrapper alone costs. Argument: block size.
// Run it under a profiler to see where a host's time goes.

#include "bench/AllIn.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& uri, int blockSize)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, uri);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], kRate, blockSize, error);
    if (instance != nullptr)
    {
        instance->enableAllBuses();
        instance->prepareToPlay(kRate, blockSize);
    }
    return instance;
}

// The benchmarks' "all in"; parameters are found by name.
void setEverythingIn(juce::AudioPluginInstance& p)
{
    for (auto* param : p.getParameters())
        for (const auto& v : qmbench::kAllIn)
            if (param->getName(64) == v.name)
                param->setValueNotifyingHost(v.value);
}

void run(benchmark::State& state, const juce::String& uri, bool everythingIn)
{
    const int n = static_cast<int>(state.range(0));
    auto plugin = load(uri, n);
    if (plugin == nullptr)
    {
        state.SkipWithError("the LV2 bundle was not found");
        return;
    }
    if (everythingIn)
        setEverythingIn(*plugin);

    juce::Random random(1);
    juce::AudioBuffer<float> source(2, n), buffer(2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            source.setSample(ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        plugin->processBlock(buffer, midi);
        benchmark::ClobberMemory();
    }
    plugin->releaseResources();
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_HostLv2AllIn(benchmark::State& state)
{
    run(state, QM_LV2_URI, true);
}
void BM_HostLv2PassThrough(benchmark::State& state)
{
    run(state, QM_PASS_URI, false);
}

double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void blockSizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1, 32, 512})
        b->Arg(n);
    b->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_HostLv2AllIn)->Apply(blockSizes);
BENCHMARK(BM_HostLv2PassThrough)->Apply(blockSizes);

} // namespace

int main(int argc, char** argv)
{
    // LV2 bundles are looked for under $HOME/.lv2: give this run a home of its own.
    const auto home = juce::File::createTempFile("qm-bench-home");
    home.createDirectory();
    const auto lv2 = home.getChildFile(".lv2");
    lv2.createDirectory();
    for (const auto& bundle : {juce::File(QM_LV2_BUNDLE), juce::File(QM_PASS_BUNDLE)})
        bundle.createSymbolicLink(lv2.getChildFile(bundle.getFileName()), true);
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize(&argc, argv);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    home.deleteRecursively(false);
    return 0;
}
