#pragma once

#include "client/hw/display/HwProbe.h"

#include <array>
#include <vector>

// The unit's answer to a low-level sine of about 1 kHz: two periods of the wave going in and
// coming out, the fundamental's level and harmonics 2 to 10 with their total distortion. The test
// period is a whole number of samples and 16 periods are analysed, so every harmonic falls on a
// bin of its own and no window is needed.

namespace qelmora::hw
{

struct SineCapture
{
    static constexpr int numHarmonics = 10;
    static constexpr float floorDb = -140.0f;

    double sampleRate = 0.0;
    double frequency = 0.0;
    float amplitude = 0.0f;
    std::vector<float> input;  // two periods of the test sine
    std::vector<float> output; // the same two periods of the output, mean of both channels
    std::array<float, numHarmonics> harmonicsDb{}; // re the fundamental; -140 where not measurable
    float levelDb = floorDb;                       // the fundamental, dB full scale
    float thdPercent = 0.0f;                       // harmonics 2 to 10

    // An empty capture (nothing measured yet, or a cancelled measurement) has no waveform.
    bool hasWaveform() const noexcept { return !output.empty(); }
};

class SineProbe : public BasicProbeWorker<SineCapture>
{
public:
    SineProbe(const juce::String& name, const UnitSpec& unitSpec);
    ~SineProbe() override;

    // One capture on a fresh port of the unit (the test signal itself when bypassed); the empty
    // capture when cancelled() answers true.
    static SineCapture measure(const UnitSpec& unitSpec, const std::vector<float>& values,
                               double sampleRate, bool bypass, const Cancelled& cancelled);

    // Test period in samples: the rate over 1 kHz to the nearest integer, at least 8.
    static int periodFor(double sampleRate) noexcept;
    // Whole periods covering at least 0.4 s, run before the capture (after the port's latency).
    static long long prerollFor(double sampleRate) noexcept;
    // Sample k of the test signal.
    static float testSample(long long k, int period) noexcept;

    static constexpr float testAmplitude = 0.5f;
    static constexpr int capturedPeriods = 16;
    static constexpr int blockSize = 256;
    static constexpr int minPeriod = 8;

protected:
    SineCapture compute(const std::vector<float>& values, double sampleRate, bool bypass,
                        const Cancelled& cancelled) override;
};

} // namespace qelmora::hw
