/*
 * Measures how a unit's output level follows its input level, by playing a stepped sine through a
 * fresh port and taking the RMS of both sides. compute() answers with the diagonal for a bypassed
 * unit and otherwise hands over to measure(), which walks the levels upwards on one port, so the
 * unit's state carries over from step to step. Cancellation is polled once per block and discards
 * the points gathered so far.
 */
#include "client/hw/display/HwTransferProbe.h"

#include "client/hw/unit/HwParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

TransferProbe::TransferProbe(const juce::String& name, const UnitSpec& unitSpec)
    : BasicProbeWorker(name, unitSpec)
{
}

TransferProbe::~TransferProbe()
{
    // Stopped here, while the compute() override still exists for the worker to call.
    stopWorker();
}

TransferProbe::Curve TransferProbe::identity()
{
    Curve c;
    c.reserve(numSteps);
    for (int i = 0; i < numSteps; ++i)
    {
        const float level = lowestDb + stepDb * static_cast<float>(i);
        c.emplace_back(level, level);
    }
    return c;
}

long long TransferProbe::stepSamples(double sampleRate) noexcept
{
    return static_cast<long long>(stepSeconds * sampleRate);
}

long long TransferProbe::countedFrom(double sampleRate) noexcept
{
    // At 48 kHz a step has 16800 samples and its tail 4800, so counting starts at sample 12000.
    return stepSamples(sampleRate) - static_cast<long long>(tailSeconds * sampleRate);
}

TransferProbe::Curve TransferProbe::compute(const std::vector<float>& values, double sampleRate,
                                            bool bypass, const Cancelled& cancelled)
{
    if (bypass)
        return identity();
    return measure(unit, values, sampleRate, cancelled);
}

TransferProbe::Curve TransferProbe::measure(const UnitSpec& unitSpec,
                                            const std::vector<float>& values, double sampleRate,
                                            const Cancelled& cancelled)
{
    const juce::ScopedNoDenormals noDenormals;
    // The port reads one value per ParamSpec: a short snapshot is completed with the defaults.
    std::vector<float> v(values);
    for (size_t i = v.size(); i < unitSpec.params.size(); ++i)
        v.push_back(defaultNormalised(unitSpec.params[i]));
    // Taken after the padding, since push_back() may move the storage.
    const float* p = v.data();

    const long long step = stepSamples(sampleRate);
    if (step < 1)
        return {};
    const long long from = countedFrom(sampleRate);

    auto port = unitSpec.makePort();
    if (port->applyBeforePrepare()) // as the port contract says, like every other probe
        port->apply(p);
    port->prepare(sampleRate, blockSize);

    std::vector<float> left(blockSize), right(blockSize);
    const double omega = juce::MathConstants<double>::twoPi * testHz / sampleRate;
    double phase = 0.0; // runs on across blocks and steps

    Curve curve;
    curve.reserve(numSteps);
    for (int s = 0; s < numSteps; ++s)
    {
        const double levelDb = static_cast<double>(lowestDb) + static_cast<double>(stepDb) * s;
        // A sine's RMS is its peak over the square root of 2, so the 0 dB step peaks at 1.414.
        const double peak = std::pow(10.0, levelDb / 20.0) * std::sqrt(2.0); // RMS at levelDb
        double inSum = 0.0, outSum = 0.0;
        long long counted = 0;
        for (long long t = 0; t < step; t += blockSize)
        {
            if (cancelled())
                return {};
            const int len = static_cast<int>(std::min<long long>(blockSize, step - t));
            for (int i = 0; i < len; ++i)
            {
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    static_cast<float>(std::sin(phase) * peak);
                phase += omega;
            }
            // Wrapping leaves the sine unchanged and keeps the phase small, so it loses no
            // precision over a long run.
            phase = std::fmod(phase, juce::MathConstants<double>::twoPi);
            // Blocks count whole: at 48 kHz the one from 11776 to 12032 passes 12000, so all of it
            // is measured.
            const bool counts = t + len > from;
            // The input is summed before process(), which overwrites both buffers in place.
            if (counts)
                for (int i = 0; i < len; ++i)
                {
                    const double x = left[static_cast<size_t>(i)];
                    inSum += x * x;
                }
            port->apply(p);
            port->process(left.data(), right.data(), len);
            if (counts)
            {
                for (int i = 0; i < len; ++i)
                {
                    const double l = left[static_cast<size_t>(i)],
                                 r = right[static_cast<size_t>(i)];
                    // Mean power of the two channels: a signal on one side alone reads 3 dB lower.
                    outSum += 0.5 * (l * l + r * r);
                }
                counted += len;
            }
        }
        if (counted > 0)
        {
            // The floor of 1e-30 turns pure silence into -300 dB instead of minus infinity.
            const double n = static_cast<double>(counted);
            curve.emplace_back(static_cast<float>(10.0 * std::log10(std::max(inSum / n, 1e-30))),
                               static_cast<float>(10.0 * std::log10(std::max(outSum / n, 1e-30))));
        }
    }
    return curve;
}

} // namespace qelmora::hw
