#include "units/ombrix/OmbrixPort.h"

#include "units/ombrix/OmbrixTable.h"

#include <cmath>

namespace ombrix
{

namespace
{

// Table rows read by each control; apply() reads them by fixed index, never by search.
enum Row
{
    kRowHfFreq = 0,
    kRowHfGain = 1,
    kRowHmfFreq = 2,
    kRowHmfGain = 3,
    kRowHmfQ = 4,
    kRowLmfFreq = 5,
    kRowLmfGain = 6,
    kRowLmfQ = 7,
    kRowLfFreq = 8,
    kRowLfGain = 9,
    kRowHpfFreq = 10,
    kRowLpfFreq = 11
};

constexpr double kGainSpanDb = 40.0; // band gains run from -20 to +20 dB
constexpr double kGainTopDb = 20.0;
constexpr double kLevelSpanDb = 48.0; // input and output run from -24 to +24 dB
constexpr double kLevelTopDb = 24.0;
constexpr double kQTop = 0.78;
constexpr double kQBottom = 0.25;
constexpr double kQSpan = 0.53;
constexpr double kSwitchOn = 0.5;
constexpr double kHzPerKHz = 1000.0;

double clampTo(double x, double lo, double hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

double bendSetting(const qelmora::unit::Table& table, int row, int unit, double setting, double lo,
                   double hi) noexcept
{
    const auto* entry = table.row(row);
    if (entry == nullptr)
        return setting;
    // The EQ rows hold one figure for both channels.
    const double neutral = entry->neutral();
    const double figure = entry->figure(unit, qelmora::unit::Entry::Column::linked);
    if (figure == neutral)
        return setting;
    const double bent = entry->mode == 0 ? setting * figure : setting + figure;
    // A figure that is not a number must not reach the engine: keep the nominal setting.
    return clampTo(std::isnan(bent) ? setting : bent, lo, hi);
}

OmbrixPort::OmbrixPort() : layer(qelmora::unit::tables::Ombrix::table) {}

void OmbrixPort::prepare(double sampleRate, int)
{
    eq.settings().sampleRate = sampleRate;
    eq.reset();
    layer.prepare(sampleRate);
}

void OmbrixPort::reconfigure(double sampleRate, int)
{
    eq.settings().sampleRate = sampleRate;
    layer.prepare(sampleRate);
}

double OmbrixPort::bend(int row, double setting, double lo, double hi) const noexcept
{
    if (layer.reference)
        return setting;
    return bendSetting(layer.table, row, layer.unit, setting, lo, hi);
}

void OmbrixPort::apply(const float* values)
{
    if (values == nullptr)
        return;

    double v[kNumParams];
    bool given[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
    {
        // A value that is not a number leaves its setting as it was; others are held to 0..1.
        const double x = values[i];
        given[i] = !std::isnan(x);
        v[i] = clampTo(x, 0.0, 1.0);
    }

    const auto gain = [](double x) { return kGainSpanDb * x - kGainTopDb; };
    const auto level = [](double x) { return kLevelSpanDb * x - kLevelTopDb; };
    const auto onOff = [](double x) { return x >= kSwitchOn ? 1 : 0; };
    const auto engineQ = [this](int row, double x)
    {
        if (layer.reference)
            return x;
        const double q = bend(row, kQTop - kQSpan * x, kQBottom, kQTop);
        return (kQTop - q) / kQSpan;
    };

    brova::Settings& s = eq.settings();
    if (given[kHfGain])
        s.hfGainDb = bend(kRowHfGain, gain(v[kHfGain]), -kGainTopDb, kGainTopDb);
    if (given[kHfFreq])
        s.hfKHz = bend(kRowHfFreq, 14.5 * v[kHfFreq] + 1.5, 1.5, 16.0);
    if (given[kHfBell])
        s.hfBell = onOff(v[kHfBell]);
    if (given[kHmfGain])
        s.hmfGainDb = bend(kRowHmfGain, gain(v[kHmfGain]), -kGainTopDb, kGainTopDb);
    if (given[kHmfFreq])
        s.hmfHz = bend(kRowHmfFreq, (6.4 * v[kHmfFreq] + 0.6) * kHzPerKHz, 600.0, 7000.0);
    if (given[kHmfQ])
        s.hmfQ = engineQ(kRowHmfQ, v[kHmfQ]);
    if (given[kLmfGain])
        s.lmfGainDb = bend(kRowLmfGain, gain(v[kLmfGain]), -kGainTopDb, kGainTopDb);
    if (given[kLmfFreq])
        s.lmfHz =
            bend(kRowLmfFreq, (2.3 * v[kLmfFreq] * v[kLmfFreq] + 0.2) * kHzPerKHz, 200.0, 2500.0);
    if (given[kLmfQ])
        s.lmfQ = engineQ(kRowLmfQ, v[kLmfQ]);
    if (given[kLfFreq])
        s.lfHz = bend(kRowLfFreq, 420.0 * v[kLfFreq] * v[kLfFreq] + 30.0, 30.0, 450.0);
    if (given[kLfGain])
        s.lfGainDb = bend(kRowLfGain, gain(v[kLfGain]), -kGainTopDb, kGainTopDb);
    if (given[kLfBell])
        s.lfBell = onOff(v[kLfBell]);
    if (given[kHpf])
        s.hpfHz = bend(kRowHpfFreq, 334.0 * v[kHpf] * v[kHpf] + 16.0, 16.0, 350.0);
    if (given[kLpf])
        s.lpfHz = bend(kRowLpfFreq, (19.0 * v[kLpf] + 1.0) * kHzPerKHz, 1000.0, 20000.0);
    if (given[kFilters])
        s.filtersIn = onOff(v[kFilters]);
    if (given[kInput])
        s.inputDb = level(v[kInput]);
    if (given[kOutput])
        s.outputDb = level(v[kOutput]);
}

void OmbrixPort::process(float* left, float* right, int numSamples)
{
    if (left == nullptr)
        return;
    const brova::ScopedFlushDenormals flush; // covers the layer too
    if (right == nullptr)
        processMono(left, numSamples);
    else
        eq.processBlock(left, right, left, right, numSamples);
    layer.process(left, right, numSamples);
}

// The engine always runs two channels; with one, the second is fed silence.
void OmbrixPort::processMono(float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
    {
        eq.processBlock(samples, monoSilence, samples, monoDiscard, 0);
        return;
    }
    for (int start = 0; start < numSamples; start += kMonoChunk)
    {
        const int n = numSamples - start < kMonoChunk ? numSamples - start : kMonoChunk;
        eq.processBlock(samples + start, monoSilence, samples + start, monoDiscard, n);
    }
}

void OmbrixPort::stop()
{
    layer.reset();
}

} // namespace ombrix
