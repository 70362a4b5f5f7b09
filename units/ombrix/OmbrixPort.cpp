#include "units/ombrix/OmbrixPort.h"

#include "units/ombrix/OmbrixControls.h"
#include "units/ombrix/OmbrixTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ombrix
{

namespace
{

constexpr double kSwitchOn = 0.5;

// Every value by its bits, without stopping at the first difference: a loop the compiler makes
// into a few vector steps, where a library comparison was a call that cost more than the test.
bool sameBits(const float* a, const float* b) noexcept
{
    std::uint32_t difference = 0;
    for (int i = 0; i < kNumParams; ++i)
    {
        std::uint32_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        difference |= x ^ y;
    }
    return difference == 0;
}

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

OmbrixPort::OmbrixPort() : layer(qelmora::unit::tables::Ombrix::table)
{
    handOverLayer();
}

void OmbrixPort::prepare(double sampleRate, int)
{
    eq.settings().sampleRate = sampleRate;
    eq.reset();
    prepareLayer(sampleRate);
}

void OmbrixPort::reconfigure(double sampleRate, int)
{
    eq.settings().sampleRate = sampleRate;
    prepareLayer(sampleRate);
}

void OmbrixPort::prepareLayer(double sampleRate)
{
    layer.prepare(sampleRate);
    eq.clearOutputStage();
    handOverLayer();
}

// The layer works out its gains and coupling filters; the engine runs them in its own pass.
void OmbrixPort::handOverLayer() noexcept
{
    brova::OutputStage stage;
    stage.on = !layer.reference;
    stage.highPass = layer.coupled;
    stage.gain[0] = layer.leftGain;
    stage.gain[1] = layer.rightGain;
    const juce::dsp::IIR::Filter<double>* filters[] = {&layer.leftHighPass, &layer.rightHighPass};
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* c =
            std::as_const(*filters[ch]->coefficients).getRawCoefficients(); // b0, b1, a1
        stage.b0[ch] = c[0];
        stage.b1[ch] = c[1];
        stage.a1[ch] = c[2];
    }
    eq.setOutputStage(stage);
}

void OmbrixPort::setReference(bool on)
{
    layer.reference = on;
    applied = false; // the same values now map to other settings
    handOverLayer();
}

double OmbrixPort::bend(int row, double setting, double lo, double hi) const noexcept
{
    if (layer.reference)
        return setting;
    return bendSetting(layer.table, row, layer.unit, setting, lo, hi);
}

// Every control reads its row by fixed index from the table of controls, never by search.
void OmbrixPort::apply(const float* values)
{
    if (values == nullptr)
        return;
    // The owner calls this before every block, nearly always with the values of the last one:
    // the same values give the same settings.
    if (applied && sameBits(values, lastValues))
        return;
    std::memcpy(lastValues, values, sizeof lastValues);
    applied = true;

    brova::Settings& s = eq.settings();
    for (int i = 0; i < kNumParams; ++i)
    {
        // A value that is not a number leaves its setting as it was; others are held to 0..1.
        const double x = values[i];
        if (std::isnan(x))
            continue;
        const double v = clampTo(x, 0.0, 1.0);
        const Control& c = kControls[i];
        switch (c.law)
        {
        case Law::onOff:
            s.*c.toggle = v >= kSwitchOn ? 1 : 0;
            break;
        case Law::width:
        {
            // The engine keeps the control value; the row bends the Q it stands for.
            if (layer.reference)
            {
                s.*c.setting = v;
                break;
            }
            const double q = bend(c.row, brova::kMidQTop - brova::kMidQSpan * v,
                                  brova::kMidQTop - brova::kMidQSpan, brova::kMidQTop);
            s.*c.setting = (brova::kMidQTop - q) / brova::kMidQSpan;
            break;
        }
        case Law::linear:
        case Law::square:
        {
            // Left to right in double: span * v (* v), then the bottom, then the engine's unit.
            const double rise = c.law == Law::square ? c.span * v * v : c.span * v;
            const double plain = (rise + c.bottom) * c.toEngine;
            s.*c.setting =
                bend(c.row, plain, c.bottom * c.toEngine, (c.bottom + c.span) * c.toEngine);
            break;
        }
        }
    }
}

// The engine always runs two channels: the processor feeds a one-channel bus through a silent
// second buffer, so a missing right channel is not ours to process.
void OmbrixPort::process(float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr)
        return;
    eq.processBlock(left, right, left, right, numSamples);
}

void OmbrixPort::stop()
{
    layer.reset();
    eq.clearOutputStage();
}

} // namespace ombrix
