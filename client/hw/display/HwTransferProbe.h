#pragma once

#include "client/hw/display/HwProbe.h"

#include <utility>
#include <vector>

// The unit's static transfer curve: a 1 kHz sine in 3 dB steps from -60 to 0 dB RMS, each step
// held 0.35 s and measured over its last 0.1 s, as (input dB, output dB) points in rising input
// order. A bypassed unit answers with the diagonal without measuring.

namespace qelmora::hw
{

class TransferProbe : public BasicProbeWorker<std::vector<std::pair<float, float>>>
{
public:
    using Curve = std::vector<std::pair<float, float>>;

    TransferProbe(const juce::String& name, const UnitSpec& unitSpec);
    ~TransferProbe() override;

    // One measurement on a fresh port of the unit; empty when cancelled() answers true.
    static Curve measure(const UnitSpec& unitSpec, const std::vector<float>& values,
                         double sampleRate, const Cancelled& cancelled);

    // (L, L) for every step level.
    static Curve identity();

    // First sample of a step that counts towards its point.
    static long long countedFrom(double sampleRate) noexcept;
    static long long stepSamples(double sampleRate) noexcept;

    static constexpr int numSteps = 21;
    static constexpr float lowestDb = -60.0f, stepDb = 3.0f;
    static constexpr int blockSize = 256;
    static constexpr double stepSeconds = 0.35, tailSeconds = 0.1, testHz = 1000.0;

protected:
    Curve compute(const std::vector<float>& values, double sampleRate, bool bypass,
                  const Cancelled& cancelled) override;
};

} // namespace qelmora::hw
