#pragma once

#include "client/hw/unit/HwPort.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

// Ports with curves a test can work out by hand, for the display kinds this unit does not list:
// a gain, a soft clipper, a static compressor, silence, and a gate that passes only part of
// every transfer step.
namespace kindstest
{

enum class Shape
{
    gain,       // y = g x, g = 2 * value 0 (0.5 is unity)
    clipper,    // y = x - 0.2 x^3
    compressor, // block-peak detector, threshold -30 dB RMS, ratio 4
    silent,     // y = 0
    stepGate    // 0 before sample 11776 of each 16800-sample step, 2x up to 12032, x after
};

struct PortLog
{
    std::atomic<int> ports{0};
    std::atomic<bool> appliedBeforePrepare{false};
    std::atomic<int> blocks{0};
};

class ShapePort final : public qelmora::hw::Port
{
public:
    ShapePort(Shape s, std::shared_ptr<PortLog> l, bool applyFirst, int latency)
        : shape(s), log(std::move(l)), wantsApplyFirst(applyFirst), delay(latency)
    {
    }

    static constexpr float kneeDb = -30.0f, ratio = 4.0f, clipA = 0.2f;
    static constexpr long long gateStep = 16800, gateFrom = 11776, gateBoostEnd = 12032;

    // The compressor's output RMS level for an input RMS level, in dB.
    static float compressorOut(float inDb)
    {
        return inDb <= kneeDb ? inDb : kneeDb + (inDb - kneeDb) / ratio;
    }

    void prepare(double, int) override { prepared = true; }
    bool applyBeforePrepare() const override { return wantsApplyFirst; }
    void reconfigure(double, int) override {}
    void apply(const float* values) override
    {
        if (!prepared)
            log->appliedBeforePrepare = true;
        gain = 2.0f * values[0];
    }
    void process(float* left, float* right, int n) override
    {
        ++log->blocks;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max(peak, std::abs(left[i]));
        float blockGain = 1.0f;
        if (shape == Shape::compressor && peak > 0.0f)
        {
            const float inDb = 20.0f * std::log10(peak / std::sqrt(2.0f));
            blockGain = std::pow(10.0f, (compressorOut(inDb) - inDb) / 20.0f);
            reduction = 20.0f * std::log10(blockGain);
        }
        for (float* ch : {left, right})
            for (int i = 0; i < n; ++i)
                ch[i] = shapeOf(ch[i], blockGain, counter + i);
        counter += n;
        if (delay > 0)
            for (float* ch : {left, right})
                delayChannel(ch, n, ch == left ? 0 : 1);
    }
    void stop() override {}
    float gainReductionDb() const override { return reduction; }
    float thresholdDb() const override { return shape == Shape::compressor ? kneeDb : 0.0f; }
    int latencySamples() const override { return delay; }
    void setReference(bool) override {}
    bool isReference() const override { return false; }

private:
    float shapeOf(float x, float blockGain, long long at) const
    {
        switch (shape)
        {
        case Shape::gain:
            return gain * x;
        case Shape::clipper:
            return x - clipA * x * x * x;
        case Shape::compressor:
            return blockGain * x;
        case Shape::silent:
            return 0.0f;
        case Shape::stepGate:
        {
            const long long inStep = at % gateStep;
            return inStep < gateFrom ? 0.0f : inStep < gateBoostEnd ? 2.0f * x : x;
        }
        }
        return x;
    }

    // Whole samples of delay on each channel, kept apart.
    void delayChannel(float* ch, int n, int c)
    {
        auto& line = lines[c];
        if (line.size() != static_cast<size_t>(delay))
            line.assign(static_cast<size_t>(delay), 0.0f);
        for (int i = 0; i < n; ++i)
        {
            const float out = line[static_cast<size_t>(pos[c])];
            line[static_cast<size_t>(pos[c])] = ch[i];
            pos[c] = (pos[c] + 1) % delay;
            ch[i] = out;
        }
    }

    Shape shape;
    std::shared_ptr<PortLog> log;
    bool wantsApplyFirst;
    int delay;
    bool prepared = false;
    float gain = 1.0f;
    float reduction = 0.0f;
    long long counter = 0;
    std::vector<float> lines[2];
    int pos[2] = {0, 0};
};

// A unit of two continuous parameters (default 0.5) running ShapePorts, listing the given kinds.
inline qelmora::hw::UnitSpec shapeUnit(Shape shape, std::shared_ptr<PortLog> log,
                                       std::vector<qelmora::hw::DisplayKind> kinds = {},
                                       bool applyFirst = true, int latency = 0)
{
    qelmora::hw::UnitSpec unit;
    unit.product.id = "KindsTest";
    for (int i = 0; i < 2; ++i)
    {
        qelmora::hw::ParamSpec p;
        p.id = "p" + juce::String(i);
        p.name = "Level " + juce::String(i);
        p.unit = "dB";
        p.min = -20.0f;
        p.max = 20.0f;
        p.defaultValue = 0.0f;
        unit.params.push_back(p);
    }
    unit.face.displays = std::move(kinds);
    unit.makePort = [shape, log, applyFirst, latency]
    {
        ++log->ports;
        return std::make_unique<ShapePort>(shape, log, applyFirst, latency);
    };
    return unit;
}

} // namespace kindstest
