#pragma once

#include "client/hw/unit/HwPort.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// Small ports whose answers a probe test can compute by hand.
namespace qmtest
{

struct ProbeLog
{
    std::atomic<int> ports{0};     // ports made by the factory
    std::atomic<int> blocks{0};    // process calls over all ports
    std::atomic<double> rate{0.0}; // rate of the last prepare

    // The port made as number gatePort stops at its gateBlock-th block until release is signalled.
    int gatePort = -1;
    int gateBlock = 0;
    juce::WaitableEvent reached, release;
    std::atomic<int> blocksAfterGate{0};
};

// y[n] = g (0.5 x[n] + 0.5 x[n-1]) on both channels, g = the first value, doubled (so 0.5 is
// unity).
class AveragePort final : public qelmora::hw::Port
{
public:
    AveragePort(std::shared_ptr<ProbeLog> l, int index) : log(std::move(l)), number(index) {}

    void prepare(double sampleRate, int) override { log->rate = sampleRate; }
    bool applyBeforePrepare() const override { return true; }
    void reconfigure(double, int) override {}
    void apply(const float* values) override { gain = 2.0f * values[0]; }
    void process(float* left, float* right, int n) override
    {
        if (number == log->gatePort)
        {
            if (blocks == log->gateBlock)
            {
                log->reached.signal();
                log->release.wait(-1);
            }
            else if (blocks > log->gateBlock)
                ++log->blocksAfterGate;
        }
        ++blocks;
        ++log->blocks;
        float* channels[] = {left, right};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = channels[c][i];
                channels[c][i] = gain * 0.5f * (x + last[c]);
                last[c] = x;
            }
    }
    void stop() override {}
    int latencySamples() const override { return 0; }
    void setReference(bool) override {}
    bool isReference() const override { return false; }

private:
    std::shared_ptr<ProbeLog> log;
    int number;
    int blocks = 0;
    float gain = 1.0f;
    float last[2] = {0.0f, 0.0f};
};

// A unit of numParams continuous parameters (default 0.5) running AveragePorts.
inline qelmora::hw::UnitSpec averageUnit(std::shared_ptr<ProbeLog> log, int numParams = 2)
{
    qelmora::hw::UnitSpec unit;
    unit.product.id = "ProbeTest";
    for (int i = 0; i < numParams; ++i)
    {
        qelmora::hw::ParamSpec p;
        p.id = "p" + juce::String(i);
        p.name = "P" + juce::String(i);
        p.defaultValue = 0.5f;
        unit.params.push_back(p);
    }
    unit.makePort = [log]
    {
        const int index = log->ports++;
        return std::make_unique<AveragePort>(log, index);
    };
    return unit;
}

} // namespace qmtest
