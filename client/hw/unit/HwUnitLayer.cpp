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
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    if (rate > 0.0 && leftLfHz > 0.0)
        leftHighPass.coefficients = Coefficients::makeFirstOrderHighPass(rate, leftLfHz);
    if (rate > 0.0 && rightLfHz > 0.0)
        rightHighPass.coefficients = Coefficients::makeFirstOrderHighPass(rate, rightLfHz);

    coupled = lfRow >= 0 && leftLfHz > 0.0 && rightLfHz > 0.0 && rate > 0.0;
    reset();
}

void UnitLayer::reset() noexcept
{
    leftHighPass.reset();
    rightHighPass.reset();
}

void UnitLayer::processChannel(float* samples, int numSamples, double gain,
                               juce::dsp::IIR::Filter<double>* highPass) noexcept
{
    if (highPass == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float>(samples[i] * gain);
        return;
    }

    double last = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        last = highPass->processSample(samples[i]);
        samples[i] = static_cast<float>(last * gain);
    }
    // A finite last output and input leave a finite memory. A non-finite one would keep the
    // filter silent for good where the framework's snap-to-zero does not clear it, and an
    // absurd one would keep the output enormous while it decays.
    if (!(std::abs(last) <= kMaxOutput))
        highPass->reset();
}

// Each filter's recurrence is one long chain of dependent operations; running both channels in
// one loop lets the two chains overlap. Every operation is the same, so is every result.
void UnitLayer::processCoupledPair(float* left, float* right, int numSamples) noexcept
{
    double lastLeft = 0.0, lastRight = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        lastLeft = leftHighPass.processSample(left[i]);
        lastRight = rightHighPass.processSample(right[i]);
        left[i] = static_cast<float>(lastLeft * leftGain);
        right[i] = static_cast<float>(lastRight * rightGain);
    }
    if (!(std::abs(lastLeft) <= kMaxOutput))
        leftHighPass.reset();
    if (!(std::abs(lastRight) <= kMaxOutput))
        rightHighPass.reset();
}

void UnitLayer::process(float* left, float* right, int numSamples) noexcept
{
    if (reference)
        return;
    const int n = numSamples > 0 ? numSamples : 0;
    if (coupled && left != nullptr && right != nullptr && left != right)
    {
        processCoupledPair(left, right, n);
    }
    else
    {
        if (left != nullptr)
            processChannel(left, n, leftGain, coupled ? &leftHighPass : nullptr);
        if (right != nullptr)
            processChannel(right, n, rightGain, coupled ? &rightHighPass : nullptr);
    }
    if (coupled)
    {
        leftHighPass.snapToZero();
        rightHighPass.snapToZero();
    }
}

} // namespace qelmora::hw
