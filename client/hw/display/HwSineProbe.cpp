/*
 * Runs a sine through a fresh port of the unit, discards the latency and a settling time, then
 * measures 16 periods by correlation with sines and cosines. compute() hands the worker's request
 * to the static measure(), which keeps no state between calls and ends in analyse(). periodFor()
 * fixes the period in samples, and the preroll, test signal, capture length and analysis all
 * depend on that same number.
 */
#include "client/hw/display/HwSineProbe.h"

#include "client/hw/unit/HwParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace
{
constexpr double testHz = 1000.0;
constexpr double prerollSeconds = 0.4;
constexpr double audibleAmplitude = 1e-7; // below this a harmonic does not count

// The harmonics, level and distortion of a capture of n samples of whole periods.
void analyse(SineCapture& c, const std::vector<float>& capture, int period)
{
    const int n = static_cast<int>(capture.size());
    std::array<double, SineCapture::numHarmonics> amp{};
    for (int h = 1; h <= SineCapture::numHarmonics; ++h)
    {
        if (c.sampleRate / 2.0 <= c.frequency * h)
            continue; // above Nyquist: not measurable
        // Over whole periods a constant offset and the other harmonics sum to zero, and 2 / n
        // turns the sum into a peak amplitude, so a sine of 0.5 gives 0.5. Taking m modulo the
        // period keeps the angle small and repeats it exactly in each period.
        double re = 0.0, im = 0.0;
        for (int m = 0; m < n; ++m)
        {
            const double theta =
                static_cast<double>((m % period) * h) * juce::MathConstants<double>::twoPi / period;
            re += capture[static_cast<size_t>(m)] * std::cos(theta);
            im -= capture[static_cast<size_t>(m)] * std::sin(theta);
        }
        amp[static_cast<size_t>(h - 1)] = 2.0 * std::sqrt(re * re + im * im) / n;
    }

    const double a1 = amp[0];
    c.levelDb = static_cast<float>(20.0 * std::log10(std::max(a1, audibleAmplitude)));
    if (a1 > audibleAmplitude)
    {
        c.harmonicsDb[0] = 0.0f;
        double sum = 0.0;
        for (int h = 2; h <= SineCapture::numHarmonics; ++h)
        {
            // Harmonics skipped above Nyquist have amplitude 0, so they get the floor and add
            // nothing to the sum. With a1 = 0.5, a second harmonic of 0.05 alone reads -20 dB and
            // 10%.
            const double a = amp[static_cast<size_t>(h - 1)];
            c.harmonicsDb[static_cast<size_t>(h - 1)] =
                a > audibleAmplitude ? static_cast<float>(20.0 * std::log10(a / a1))
                                     : SineCapture::floorDb;
            sum += a * a;
        }
        c.thdPercent = static_cast<float>(100.0 * std::sqrt(sum) / a1);
    }
    else
    {
        c.harmonicsDb.fill(SineCapture::floorDb);
        c.thdPercent = 0.0f;
    }
}
} // namespace

SineProbe::SineProbe(const juce::String& name, const UnitSpec& unitSpec)
    : BasicProbeWorker(name, unitSpec)
{
}

SineProbe::~SineProbe()
{
    // Stopped here, while compute() still resolves to this class; in the base destructor the
    // override would already be gone.
    stopWorker();
}

int SineProbe::periodFor(double sampleRate) noexcept
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double p = std::nearbyint(sampleRate / testHz);
    // At 44100 Hz the period is 44, so the real test frequency is about 1002.3 Hz; measure()
    // therefore stores the rate over the period.
    return p >= minPeriod ? static_cast<int>(p) : minPeriod;
}

long long SineProbe::prerollFor(double sampleRate) noexcept
{
    const long long period = periodFor(sampleRate);
    const auto least = static_cast<long long>(prerollSeconds * sampleRate);
    // At 48000 Hz this is 19200 / 48 + 1 = 401 periods, or 19248 samples. Whole periods let the
    // capture begin at phase 0, like the input stored with it.
    return (least / period + 1) * period;
}

float SineProbe::testSample(long long k, int period) noexcept
{
    const auto phase = static_cast<double>(k % period);
    return static_cast<float>(std::sin(phase * juce::MathConstants<double>::twoPi / period)) *
           testAmplitude;
}

SineCapture SineProbe::compute(const std::vector<float>& values, double sampleRate, bool bypass,
                               const Cancelled& cancelled)
{
    return measure(unit, values, sampleRate, bypass, cancelled);
}

SineCapture SineProbe::measure(const UnitSpec& unitSpec, const std::vector<float>& values,
                               double sampleRate, bool bypass, const Cancelled& cancelled)
{
    const juce::ScopedNoDenormals noDenormals;
    const int period = periodFor(sampleRate);
    const int n = capturedPeriods * period;

    SineCapture c;
    c.sampleRate = sampleRate;
    c.frequency = sampleRate / period;
    c.amplitude = testAmplitude;
    std::vector<float> capture(static_cast<size_t>(n));

    if (bypass)
    {
        for (int k = 0; k < n; ++k)
            capture[static_cast<size_t>(k)] = testSample(k, period);
    }
    else
    {
        std::vector<float> v(values);
        // The port gets a bare pointer without a length, so missing values are filled with
        // defaults; p is taken afterwards because push_back can move the storage.
        for (size_t i = v.size(); i < unitSpec.params.size(); ++i)
            v.push_back(defaultNormalised(unitSpec.params[i]));
        const float* p = v.data();

        auto port = unitSpec.makePort();
        if (port->applyBeforePrepare()) // as the port contract says, like every other probe
            port->apply(p);
        port->prepare(sampleRate, blockSize);
        // Latency comes on top of the preroll so that the first captured sample answers a test
        // sample at phase 0; a negative latency counts as 0.
        const long long skip = std::max(0, port->latencySamples()) + prerollFor(sampleRate);
        const long long total = skip + n;

        std::vector<float> left(blockSize), right(blockSize);
        for (long long start = 0; start < total; start += blockSize)
        {
            if (cancelled())
                return {};
            const int len = static_cast<int>(std::min<long long>(blockSize, total - start));
            for (int i = 0; i < len; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    testSample(start + i, period);
            port->apply(p);
            port->process(left.data(), right.data(), len);
            for (int i = 0; i < len; ++i)
            {
                // The index is negative until latency and preroll have passed. process() has
                // overwritten both buffers by now, so their mean is the output.
                const long long at = start + i - skip;
                if (at >= 0 && at < n)
                    capture[static_cast<size_t>(at)] =
                        (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]) * 0.5f;
            }
        }
    }

    const auto shown = static_cast<size_t>(2 * period);
    c.input.resize(shown);
    for (size_t k = 0; k < shown; ++k)
        c.input[k] = testSample(static_cast<long long>(k), period);
    c.output.assign(capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(shown));
    analyse(c, capture, period);
    return c;
}

} // namespace qelmora::hw
