// One UI tick's paint of the whole editor with its displays open, into an image as a window's
// repaint would do it: only the areas the tick asked for. "Noise" runs a steady noise signal
// through the processor between ticks (outside the timing) so that spectra and meters move;
// "Still" changes nothing, so the tick should ask for no paint at all. At the base size and at
// twice it; "Noise" also at 1.25 times, where most positions fall between screen pixels.
// "FirstOpen" makes an editor and paints it whole once.

#include "client/hw/editor/HwEditor.h"
#include "client/hw/processor/HwProcessor.h"
#include "tests/support/RepaintRecorder.h"
#include "units/ombrix/OmbrixUnit.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using qelmora::hw::Editor;
using qelmora::hw::Processor;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerTick = 3; // 30 Hz at 48 kHz

struct PaintRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>(ombrix::makeUnit());
    std::unique_ptr<Editor> editor;
    juce::Component frame;
    qmtest::RepaintRecorder* recorder = nullptr; // owned by the frame
    juce::AudioBuffer<float> block{2, blockSize};
    juce::MidiBuffer midi;
    juce::Random random{1234};
    juce::Image image;

    explicit PaintRig(int width)
    {
        processor->setPlayConfigDetails(2, 2, rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        editor.reset(static_cast<Editor*>(processor->createEditor()));
        editor->setSize(width, width * 760 / 1200);
        frame.setSize(editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible(*editor);
        frame.setVisible(true);
        recorder = &qmtest::RepaintRecorder::installOn(frame);
        image = juce::Image(juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        editor->getDisplayUnit()->waitForCurve(5000);
        // Every first paint, and the holds of a steady signal settled.
        for (int i = 0; i < 60; ++i)
            tick(true);
        paint();
    }

    ~PaintRig() { processor->releaseResources(); }

    void tick(bool noise)
    {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample(ch, i,
                                    noise ? 0.25f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
            processor->processBlock(block, midi);
        }
        editor->timerCallback();
    }

    bool paint() { return recorder->paintDirty(image, 1.0f); }
};

void tickPaint(benchmark::State& state, bool noise)
{
    PaintRig rig(static_cast<int>(state.range(0)));
    if (!noise)
        for (int i = 0; i < 150; ++i) // silence until the holds have fallen to the floor
        {
            rig.tick(false);
            rig.paint();
        }
    int painted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.tick(noise);
        state.ResumeTiming();
        painted += rig.paint() ? 1 : 0;
    }
    state.counters["painted"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
}

void EditorPaintNoise(benchmark::State& state)
{
    tickPaint(state, true);
}
BENCHMARK(EditorPaintNoise)->Arg(1200)->Arg(1500)->Arg(2400)->Unit(benchmark::kMillisecond);

void EditorPaintStill(benchmark::State& state)
{
    tickPaint(state, false);
}
// A fixed count: with nothing to paint the timed part is all but empty.
BENCHMARK(EditorPaintStill)->Arg(1200)->Arg(2400)->Iterations(300)->Unit(benchmark::kMillisecond);

// Made and painted whole once at the base size. The first run in a process decodes the art (run
// it alone, with --benchmark_filter=EditorOpen, for the first editor's figure); later ones find
// the decoded images.
void openOnce(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Processor>(ombrix::makeUnit());
    for (auto _ : state)
    {
        std::unique_ptr<Editor> editor(static_cast<Editor*>(processor->createEditor()));
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}

void EditorOpenFirst(benchmark::State& state)
{
    openOnce(state);
}
BENCHMARK(EditorOpenFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void EditorOpenLater(benchmark::State& state)
{
    openOnce(state);
}
BENCHMARK(EditorOpenLater)->Unit(benchmark::kMillisecond);
} // namespace
