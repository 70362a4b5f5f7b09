// LV2 plug-ins in a host loop: loaded through the framework's LV2 hosting as a host would, fed
// stereo noise in place at 48 kHz, every band and filter in. Beside ours, in the same run: a
// pass-through built with the same wrapper (what the wrapper alone costs), and peer equalisers
// from Debian's LV2 packages where they are installed (found in /usr/lib/lv2 and
// /usr/local/lib/lv2); a peer that is not installed is skipped with a message. A mono plug-in
// runs as two instances, one a channel, as hosts run it on a stereo track. Argument: block size.
// Run it under a profiler to see where a host's time goes.

#include "bench/AllIn.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kStereo = 2;

// A parameter, by the name the plug-in gives it, and the normalised value it is set to.
struct Setting
{
    const char* name;
    float value;
};

struct Subject
{
    const char* benchmark;
    const char* uri;
    const char* package; // the Debian package of a peer; ours are built here
    std::vector<Setting> everythingIn;
};

std::vector<Setting> ourAllIn()
{
    std::vector<Setting> settings;
    for (const auto& v : qmbench::kAllIn)
        settings.push_back({v.name, v.value});
    return settings;
}

const Subject ours{"BM_HostLv2AllIn", QM_LV2_URI, nullptr, ourAllIn()};

const Subject passThrough{"BM_HostLv2PassThrough", QM_PASS_URI, nullptr, {}};

// The peers as ours: every section in and boosted by about 5 dB, and the filters in near where
// ours are (about 116 Hz and 14 kHz).
const std::vector<Subject> peers{
    {"BM_HostPeerFil4AllIn",
     "http://gareus.org/oss/lv2/fil4#stereo",
     "x42-plugins",
     {{"Highpass", 1.0f},
      {"Lowpass", 1.0f},
      {"Highpass Frequency", 0.09f},
      {"Lowpass Frequency", 0.7f},
      {"Lowshelf", 1.0f},
      {"Highshelf", 1.0f},
      {"Section 1", 1.0f},
      {"Section 2", 1.0f},
      {"Section 3", 1.0f},
      {"Section 4", 1.0f},
      {"Lowshelf Gain", 0.65f},
      {"Highshelf Gain", 0.65f},
      {"Gain 1", 0.65f},
      {"Gain 2", 0.65f},
      {"Gain 3", 0.65f},
      {"Gain 4", 0.65f}}},
    {"BM_HostPeerZamEQ2AllIn",
     "urn:zamaudio:ZamEQ2",
     "zam-plugins",
     // Its gains run from -50 to +20 dB.
     {{"Boost/Cut 1", 0.8f}, {"Boost/Cut 2", 0.8f}, {"Boost/Cut L", 0.8f}, {"Boost/Cut H", 0.8f}}},
};

bool installed(const char* uri)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, uri);
    return !found.isEmpty();
}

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

// The name of the first setting the plug-in has no parameter for, or empty.
juce::String apply(juce::AudioPluginInstance& p, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
    {
        const auto& params = p.getParameters();
        const auto it = std::find_if(params.begin(), params.end(),
                                     [&](auto* param) { return param->getName(64) == s.name; });
        if (it == params.end())
            return s.name;
        (*it)->setValueNotifyingHost(s.value);
    }
    return {};
}

void run(benchmark::State& state, const Subject& subject)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    instances.push_back(load(subject.uri, n));
    if (instances[0] == nullptr)
    {
        state.SkipWithError("the LV2 bundle was not found");
        return;
    }
    const bool mono = instances[0]->getTotalNumOutputChannels() == 1;
    if (mono)
        instances.push_back(load(subject.uri, n));
    for (auto& instance : instances)
    {
        const auto missing = apply(*instance, subject.everythingIn);
        if (missing.isNotEmpty())
        {
            state.SkipWithError(("the plug-in has no parameter \"" + missing + "\"").toRawUTF8());
            return;
        }
    }

    juce::Random random(1);
    juce::AudioBuffer<float> source(kStereo, n), buffer(kStereo, n);
    for (int ch = 0; ch < kStereo; ++ch)
        for (int i = 0; i < n; ++i)
            source.setSample(ch, i, random.nextFloat() - 0.5f);
    // A mono instance sees its own channel of the stereo buffer.
    std::vector<juce::AudioBuffer<float>> views;
    for (int ch = 0; ch < static_cast<int>(instances.size()); ++ch)
        views.emplace_back(buffer.getArrayOfWritePointers() + ch, mono ? 1 : kStereo, n);
    juce::MidiBuffer midi;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        for (size_t i = 0; i < instances.size(); ++i)
            instances[i]->processBlock(views[i], midi);
        benchmark::ClobberMemory();
    }
    for (auto& instance : instances)
        instance->releaseResources();
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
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

void add(const Subject& subject)
{
    benchmark::RegisterBenchmark(subject.benchmark,
                                 [&subject](benchmark::State& state) { run(state, subject); })
        ->Apply(blockSizes);
}

} // namespace

int main(int argc, char** argv)
{
    // LV2 bundles are looked for under $HOME/.lv2 too: give this run a home of its own, so that
    // an installed copy of ours is not the one measured.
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
        add(ours);
        for (const auto& peer : peers)
        {
            if (installed(peer.uri))
                add(peer);
            else
                std::fprintf(stderr, "%s: not installed (Debian package %s), skipped\n", peer.uri,
                             peer.package);
        }
        add(passThrough);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    home.deleteRecursively(false);
    return 0;
}
