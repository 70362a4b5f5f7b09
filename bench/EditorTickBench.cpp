// One editor tick, excluding painting: the display state check, draining every FIFO of the taps
// into the tick's buffers, rolling the histories, feeding faceplate and displays, and the menu
// bar's change key. "Full" finds the FIFOs as full as they get between two ticks (1024 meter
// frames, 32767 samples in each stream), refilled outside the timing; "Empty" finds nothing.

#include "client/hw/editor/HwEditor.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using qelmora::hw::Processor;

struct EditorRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>(ombrix::makeUnit());
    std::unique_ptr<qelmora::hw::Editor> editor{
        static_cast<qelmora::hw::Editor*>(processor->createEditor())};
    std::vector<float> samples = std::vector<float>(static_cast<size_t>(32767), 0.1f);

    void fill()
    {
        auto& taps = processor->taps;
        for (int i = 0; i < qelmora::hw::Taps::frameCapacity; ++i)
        {
            qelmora::hw::MeterFrame frame;
            taps.tapOutput(nullptr, nullptr, 0, frame);
        }
        const auto n = static_cast<int>(samples.size());
        taps.inMid.pushMid(samples.data(), nullptr, n);
        taps.outMid.pushMid(samples.data(), nullptr, n);
        taps.outSide.pushSide(samples.data(), samples.data(), n);
    }
};

void EditorTickFull(benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.fill();
        state.ResumeTiming();
        rig.editor->timerCallback();
    }
}
BENCHMARK(EditorTickFull)->Unit(benchmark::kMicrosecond);

void EditorTickEmpty(benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
        rig.editor->timerCallback();
}
BENCHMARK(EditorTickEmpty)->Unit(benchmark::kMicrosecond);
} // namespace
