#pragma once

#include "client/hw/HwPort.h"

namespace ombrix
{

// Placeholder until the EQ engine lands: passes audio through with the engine's latency.
class OmbrixPort final : public qelmora::hw::Port
{
public:
    void prepare(double, int) override {}
    bool applyBeforePrepare() const override { return true; }
    void reconfigure(double, int) override {}
    void apply(const float*) override {}
    void process(float*, float*, int) override {}
    void stop() override {}
    int latencySamples() const override { return 16; }
    void setReference(bool on) override { reference = on; }
    bool isReference() const override { return reference; }

private:
    bool reference = false;
};

} // namespace ombrix
