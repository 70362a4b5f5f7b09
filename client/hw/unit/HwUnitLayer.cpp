#include "client/hw/unit/HwUnitLayer.h"

#include "client/hw/unit/HwUnitTable.h"

#include <cmath>

namespace qelmora::hw
{

UnitLayer::UnitLayer(const qelmora::unit::Table& unitTable)
    : table(unitTable), gainRow(unitTable.find("static.gain")), lfRow(unitTable.find("static.lf"))
{
}

double UnitLayer::figure(int row, int channel) const noexcept
{
    using Column = qelmora::unit::Entry::Column;
    const auto* entry = table.row(row);
    if (entry == nullptr)
        return 1.0;
    return entry->figure(unit, linked ? Column::linked
                                      : (channel == kLeft ? Column::left : Column::right));
}

void UnitLayer::prepare(double rate)
{
    leftGain = gainRow >= 0 ? std::pow(10.0, figure(gainRow, kLeft) / 20.0) : 1.0;
    rightGain = gainRow >= 0 ? std::pow(10.0, figure(gainRow, kRight) / 20.0) : 1.0;

    leftLfHz = lfRow >= 0 ? figure(lfRow, kLeft) : 0.0;
    rightLfHz = lfRow >= 0 ? figure(lfRow, kRight) : 0.0;
    // At a rate of a few hertz the corner would pass Nyquist, where the design turns unstable
    // (and the framework asserts): it is kept below, as the engine keeps its bands.
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    const auto below = [rate](double hz) { return juce::jmin(hz, kMaxCornerOfRate * rate); };
    if (rate > 0.0 && leftLfHz > 0.0)
        leftHighPass.coefficients = Coefficients::makeFirstOrderHighPass(rate, below(leftLfHz));
    if (rate > 0.0 && rightLfHz > 0.0)
        rightHighPass.coefficients = Coefficients::makeFirstOrderHighPass(rate, below(rightLfHz));

    coupled = lfRow >= 0 && leftLfHz > 0.0 && rightLfHz > 0.0 && rate > 0.0;
    reset();
}

void UnitLayer::reset() noexcept
{
    leftHighPass.reset();
    rightHighPass.reset();
}

// The channels run in one loop: each filter's recurrence is one long chain of dependent
// operations, and two chains overlap. Each sample is read and written before the other channel's
// is, so both pointers may name the same samples (then the right pass follows the left).
void UnitLayer::process(float* left, float* right, int numSamples) noexcept
{
    if (reference)
        return;

    struct Lane
    {
        float* samples;
        double gain;
        juce::dsp::IIR::Filter<double>* highPass;
        double last;
    };
    Lane lanes[2];
    int count = 0;
    if (left != nullptr)
        lanes[count++] = {left, leftGain, &leftHighPass, 0.0};
    if (right != nullptr)
        lanes[count++] = {right, rightGain, &rightHighPass, 0.0};

    for (int i = 0; i < numSamples; ++i)
        for (int k = 0; k < count; ++k)
        {
            Lane& lane = lanes[k];
            const double x = lane.samples[i];
            lane.last = coupled ? lane.highPass->processSample(x) : x;
            lane.samples[i] = static_cast<float>(lane.last * lane.gain);
        }

    if (!coupled)
        return;
    // A finite last output and input leave a finite memory. A non-finite one would keep the
    // filter silent for good where the framework's snap-to-zero does not clear it, and an
    // absurd one would keep the output enormous while it decays.
    for (int k = 0; k < count; ++k)
        if (!(std::abs(lanes[k].last) <= kMaxOutput))
            lanes[k].highPass->reset();
    leftHighPass.snapToZero();
    rightHighPass.snapToZero();
}

} // namespace qelmora::hw
