#pragma once

// The static output stage of one particular hardware unit, from its deviation table: a small
// per-channel gain and a per-channel coupling high-pass that is always in the path. Reference
// mode passes the samples untouched.
//
// Threading: prepare() and reset() run on the thread that prepares the port (prepare() allocates
// the filters' coefficients); process() runs on the port's processing thread and never
// allocates, locks or waits.

#include <juce_dsp/juce_dsp.h>

namespace qelmora::unit
{
struct Table;
}

namespace qelmora::hw
{

class UnitLayer
{
public:
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    // An output beyond this (120 dB over full scale) means the filter's memory ran away: it
    // starts afresh, as after a sample that is not a number.
    static constexpr double kMaxOutput = 1e6;
    // The coupling corner's highest fraction of the sample rate.
    static constexpr double kMaxCornerOfRate = 0.45;

    explicit UnitLayer(const qelmora::unit::Table& unitTable);

    void prepare(double rate);
    void process(float* left, float* right, int numSamples) noexcept;
    void reset() noexcept;

    // The row's figure for one channel (kLeft or kRight), or 1 for a row the table lacks.
    double figure(int row, int channel) const noexcept;

    const qelmora::unit::Table& table;
    int unit = 1;
    bool linked = false;
    bool reference = false;
    int gainRow = -1;
    int lfRow = -1;
    double leftGain = 1.0;
    double rightGain = 1.0;
    double leftLfHz = 0.0;
    double rightLfHz = 0.0;
    juce::dsp::IIR::Filter<double> leftHighPass;
    juce::dsp::IIR::Filter<double> rightHighPass;
    bool coupled = false;
};

} // namespace qelmora::hw
