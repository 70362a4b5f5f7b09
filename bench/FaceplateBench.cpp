// What the faceplate costs the message thread: building it when the editor opens (controls,
// images and their reductions), and a whole paint at the base size and at twice it, as every
// UI tick asks while learn marks pulse. The baseline beside the paint draws the panel art
// straight from the full-size image, as a faceplate without reductions would.

#include "client/hw/face/HwFaceplate.h"
#include "units/ombrix/OmbrixUnit.h"

#include "tests/support/FaceplateSession.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace qelmora::hw;

constexpr int kWidth = 159, kHeight = 556; // the editor's base size of the faceplate

// This thread stands for the message thread; one session for every benchmark of the run.
struct Session : qmtest::FaceplateSession
{
    FaceLayout layout = FaceLayout::parse(processor.unitSpec.face.controlsJson, ids,
                                          processor.unitSpec.face.bindings);

    std::unique_ptr<Faceplate> build()
    {
        auto plate =
            std::make_unique<Faceplate>(processor, host, look, processor.unitSpec.face, layout);
        plate->setBounds(0, 0, kWidth, kHeight);
        return plate;
    }
};

Session& session()
{
    static Session s;
    return s;
}

void BM_FaceplateBuild(benchmark::State& state)
{
    auto& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.build());
}
BENCHMARK(BM_FaceplateBuild)->Unit(benchmark::kMillisecond);

// Argument: the scale of the paint, in tenths.
void BM_FaceplatePaint(benchmark::State& state)
{
    auto& s = session();
    auto plate = s.build();
    const auto scale = static_cast<float>(state.range(0)) / 10.0f;
    juce::Image target(juce::Image::ARGB, juce::roundToInt(kWidth * scale),
                       juce::roundToInt(kHeight * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        plate->paintEntireComponent(g, true);
    }
}
BENCHMARK(BM_FaceplatePaint)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_ArtDrawnFromFullImage(benchmark::State& state)
{
    const auto art = ombrix::image("art_bg.png");
    const auto scale = static_cast<float>(state.range(0)) / 10.0f;
    juce::Image target(juce::Image::ARGB, juce::roundToInt(kWidth * scale),
                       juce::roundToInt(kHeight * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(art, target.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}
BENCHMARK(BM_ArtDrawnFromFullImage)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
