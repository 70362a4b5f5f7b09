/*
 * Builds a processor on the real unit's parameters but with a recording delay line as its port.
 * The test and the port share one PortLog: makeProcessor stores the latency in it, the port
 * factory captures it, and the port writes each prepare, apply and process call into it. Counts
 * add up across all ports made from the same log.
 */
#pragma once

#include "client/hw/unit/HwPort.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <atomic>
#include <memory>
#include <vector>

// A port that shows what the processor asks of it: it delays both channels by its latency (so a
// processed block and a bypassed one must line up) and records every call.
namespace qmtest
{

struct PortLog
{
    int prepares = 0;
    int reconfigures = 0;
    int stops = 0;
    int applies = 0;
    int appliesBeforePrepare = 0;
    double preparedRate = 0.0;
    std::vector<int> chunks;                // numSamples of every process call
    std::vector<bool> rightWasNull;         // per process call
    std::vector<std::vector<float>> rights; // second-channel input of every process call
    std::vector<float> lastValues;
    std::vector<bool> denormalsFlushed; // per process call: a denormal product came out as 0
    // Read afresh in every process call, so a test can change it between blocks. Keep it from 0 to
    // 19999, within the delay line's length.
    std::atomic<int> latency{16};
    float gainReduction = 0.0f;
    float threshold = 0.0f;
};

class DelayPort final : public qelmora::hw::Port
{
public:
    DelayPort(std::shared_ptr<PortLog> l, int numValues) : log(std::move(l)), numParams(numValues)
    {
    }

    void prepare(double sampleRate, int) override
    {
        ++log->prepares;
        log->preparedRate = sampleRate;
        // The lines are empty until this runs, so prepare must come before process.
        lines[0].assign(maxDelay, 0.0f);
        lines[1].assign(maxDelay, 0.0f);
    }
    bool applyBeforePrepare() const override { return true; }
    void reconfigure(double sampleRate, int) override
    {
        ++log->reconfigures;
        log->preparedRate = sampleRate;
    }
    void apply(const float* values) override
    {
        ++log->applies;
        if (log->prepares == 0)
            ++log->appliesBeforePrepare;
        // Reads numParams floats, so the caller's array must hold at least that many.
        log->lastValues.assign(values, values + numParams);
    }
    void process(float* left, float* right, int n) override
    {
        log->chunks.push_back(n);
        // 1.0e-39 is below the smallest normal float (about 1.18e-38), so its half is non-zero
        // unless the thread flushes denormals. The volatile keeps the product from being folded at
        // compile time.
        volatile float tiny = 1.0e-39f;
        log->denormalsFlushed.push_back(tiny * 0.5f == 0.0f);
        log->rightWasNull.push_back(right == nullptr);
        // Copied before the loop below overwrites the channel in place. A null channel adds an
        // empty vector, which keeps the indices in step with chunks.
        log->rights.emplace_back(right == nullptr ? std::vector<float>{}
                                                  : std::vector<float>(right, right + n));
        const auto delay = log->latency.load();
        float* channels[] = {left, right};
        for (int c = 0; c < 2; ++c)
        {
            if (channels[c] == nullptr)
                continue;
            auto& line = lines[c];
            auto w = writes[c];
            for (int i = 0; i < n; ++i)
            {
                line[static_cast<size_t>(w)] = channels[c][i];
                // Adding maxDelay keeps the index from going negative: with w = 5 and a delay of
                // 16 it reads slot 19989. The write comes first, so a delay of 0 returns the
                // current sample.
                channels[c][i] = line[static_cast<size_t>((w - delay + maxDelay) % maxDelay)];
                w = (w + 1) % maxDelay;
            }
            writes[c] = w;
        }
    }
    void stop() override { ++log->stops; }
    float gainReductionDb() const override { return log->gainReduction; }
    float thresholdDb() const override { return log->threshold; }
    int latencySamples() const override { return log->latency.load(); }
    void setReference(bool) override {}
    bool isReference() const override { return false; }

private:
    static constexpr int maxDelay = 20000;
    std::shared_ptr<PortLog> log;
    int numParams;
    std::vector<float> lines[2];
    int writes[2] = {0, 0};
};

struct UnitOptions
{
    int latency = 16;
    bool monoSecondSilent = true;
    bool monoDirect = false;
};

// The real unit's parameters with a DelayPort behind them.
inline std::unique_ptr<qelmora::hw::Processor> makeProcessor(std::shared_ptr<PortLog> log,
                                                             UnitOptions options = {})
{
    auto unit = ombrix::makeUnit();
    // Set before the processor is built, so a port reports this latency however early it is
    // created.
    log->latency = options.latency;
    const auto numValues = static_cast<int>(unit.params.size());
    unit.makePort = [log, numValues] { return std::make_unique<DelayPort>(log, numValues); };
    unit.monoSecondSilent = options.monoSecondSilent;
    unit.monoDirect = options.monoDirect;
    return std::make_unique<qelmora::hw::Processor>(std::move(unit));
}

inline void setLayout(qelmora::hw::Processor& p, int channels)
{
    // Any count other than 1 selects stereo.
    const auto set =
        channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    qelmora::hw::Processor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    p.setBusesLayout(layout);
}

inline void setBypass(qelmora::hw::Processor& p, bool on)
{
    p.getBypassParameter()->setValueNotifyingHost(on ? 1.0f : 0.0f);
}

} // namespace qmtest
