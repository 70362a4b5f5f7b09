#include "client/hw/unit/HwUnitLayer.h"

#include "units/ombrix/OmbrixTable.h"

#include <cmath>
#include <cstring>

namespace qelmora::hw
{

namespace
{

constexpr int kUnits = 3; // units 1 to 3 have columns of their own

int findRow(const qelmora::unit::Table& table, const char* kind) noexcept
{
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].kind != nullptr && std::strcmp(table.entries[i].kind, kind) == 0)
            return i;
    return -1;
}

} // namespace

UnitLayer::UnitLayer(const qelmora::unit::Table& unitTable)
    : table(unitTable), gainRow(findRow(unitTable, "static.gain")),
      lfRow(findRow(unitTable, "static.lf"))
{
}

double UnitLayer::figure(int row, int channel) const noexcept
{
    if (row < 0 || row >= table.count)
        return 1.0;
    const auto& entry = table.entries[row];
    if (unit < 1 || unit > kUnits)
        return entry.neutral();
    if (linked)
        return entry.linked[unit];
    return channel == kLeft ? entry.left[unit] : entry.right[unit];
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
