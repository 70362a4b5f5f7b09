/*
 * Measures a unit's magnitude response by running a new port on silence, sending one impulse
 * through it and transforming the left output. On the worker thread compute() chooses between the
 * flat curve and measure(), which reuses the probe's workspace but never a port. The block count
 * and the transform size must agree, and a cancelled measurement returns an empty curve.
 */
#include "client/hw/display/HwProbe.h"

#include "client/hw/unit/HwParams.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
// The port reads one value per ParamSpec; a shorter snapshot is completed with the defaults
// rather than read past its end.
std::vector<float> valuesFor(const UnitSpec& unitSpec, const std::vector<float>& values)
{
    std::vector<float> out(values);
    for (size_t i = out.size(); i < unitSpec.params.size(); ++i)
        out.push_back(defaultNormalised(unitSpec.params[i]));
    return out;
}
} // namespace

ResponseProbe::Workspace::Workspace()
    : fft(std::make_unique<juce::dsp::FFT>(fftOrder)), capture(2u << fftOrder), left(blockSize),
      right(blockSize)
{
}

ResponseProbe::Workspace::~Workspace() = default;

ResponseProbe::ResponseProbe(const juce::String& name, const UnitSpec& unitSpec)
    : BasicProbeWorker(name, unitSpec)
{
}

ResponseProbe::~ResponseProbe()
{
    // The thread uses workspace and settleSeconds, which are destroyed before the base destructor
    // runs, so it has to end here.
    stopWorker();
}

void ResponseProbe::setSettleSeconds(double seconds) noexcept
{
    // The comparison is false for NaN too, which therefore selects the default.
    settleSeconds = seconds > 0.0 ? seconds : defaultSettleSeconds;
}

float ResponseProbe::pointHz(int j) noexcept
{
    constexpr double lowHz = 20.0, decades = 3.0;
    // 240 steps over three decades make 80 per decade: j = 0 gives 20 Hz, j = 80 gives 200 Hz and
    // j = 240 gives 20 kHz.
    return static_cast<float>(lowHz * std::pow(10.0, decades * j / (numPoints - 1)));
}

ResponseProbe::Curve ResponseProbe::flat()
{
    Curve c;
    c.reserve(numPoints);
    for (int j = 0; j < numPoints; ++j)
        c.emplace_back(pointHz(j), 0.0f);
    return c;
}

ResponseProbe::Curve ResponseProbe::compute(const std::vector<float>& values, double sampleRate,
                                            bool bypass, const Cancelled& cancelled)
{
    if (bypass)
        return flat();
    return measure(unit, values, sampleRate, cancelled, settleSeconds.load(), workspace);
}

ResponseProbe::Curve ResponseProbe::measure(const UnitSpec& unitSpec,
                                            const std::vector<float>& values, double sampleRate,
                                            const Cancelled& cancelled, double settle)
{
    Workspace w;
    return measure(unitSpec, values, sampleRate, cancelled, settle, w);
}

ResponseProbe::Curve ResponseProbe::measure(const UnitSpec& unitSpec,
                                            const std::vector<float>& values, double sampleRate,
                                            const Cancelled& cancelled, double settle, Workspace& w)
{
    const juce::ScopedNoDenormals noDenormals; // the impulse's tail must not crawl
    const auto v = valuesFor(unitSpec, values);
    const float* p = v.data();

    auto port = unitSpec.makePort();
    // A port that answers true gets its values ahead of prepare(); runBlock applies them again
    // before every block in either case.
    if (port->applyBeforePrepare())
        port->apply(p);
    port->prepare(sampleRate, blockSize);

    auto& left = w.left;
    auto& right = w.right;
    auto runBlock = [&](float first)
    {
        // The port works in place, so the buffers still hold the previous output and must be
        // silenced first.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        left[0] = right[0] = first;
        port->apply(p);
        port->process(left.data(), right.data(), blockSize);
    };

    const auto settleSamples = static_cast<long long>(settle * sampleRate);
    // Whole blocks are run, rounding up: 0.3 s at 48 kHz is 14400 samples, which takes 57 blocks
    // or 14592 samples.
    for (long long start = 0; start < settleSamples; start += blockSize)
    {
        if (cancelled())
            return {};
        runBlock(0.0f);
    }

    constexpr int fftSize = 1 << fftOrder;
    auto& capture = w.capture; // twice the transform's size, as the transform works in it
    std::fill(capture.begin(), capture.end(), 0.0f);
    // 128 blocks of 256 samples fill exactly the 32768 inputs of the transform.
    for (int b = 0; b < captureBlocks; ++b)
    {
        if (cancelled())
            return {};
        runBlock(b == 0 ? impulse : 0.0f);
        std::copy(left.begin(), left.end(), capture.begin() + b * blockSize);
    }

    w.fft->performFrequencyOnlyForwardTransform(capture.data(), true);

    Curve curve;
    curve.reserve(numPoints);
    const double binHz = sampleRate / fftSize;
    for (int j = 0; j < numPoints; ++j)
    {
        const float hz = pointHz(j);
        // At 48 kHz a bin is about 1.465 Hz wide, so 20 Hz falls at 13.65 and blends bins 13 and
        // 14. The upper limit keeps i + 1 within the computed bins; points above half the sample
        // rate repeat the value found there.
        const double pos = std::clamp(hz / binHz, 1.0, static_cast<double>(fftSize / 2 - 1));
        const int i = static_cast<int>(pos);
        const double u = pos - i;
        const double magnitude = (1.0 - u) * capture[i] + u * capture[i + 1];
        // Dividing by the impulse height puts unity gain at 0 dB; the floor of 1e-9 stops silence
        // at -180 dB.
        const double gain = magnitude / static_cast<double>(impulse);
        curve.emplace_back(hz, static_cast<float>(20.0 * std::log10(std::max(gain, 1e-9))));
    }
    return curve;
}

} // namespace qelmora::hw
