#pragma once

// This unit's port: the EQ engine followed by the unit layer, both read from the unit's
// deviation table. The layer works out its output gains and coupling filters; the engine runs
// them inside its own pass. apply() maps the 17 normalised values to plain engine settings and
// bends each control by its table row; reference mode switches the bending and the layer off.
//
// Threading: one thread at a time. apply() and process() never allocate, lock or wait.

#include "client/hw/unit/HwPort.h"
#include "client/hw/unit/HwUnitLayer.h"
#include "units/ombrix/BrovaEngine.h"
#include "units/ombrix/OmbrixControls.h"

namespace qelmora::unit
{
struct Table;
}

namespace ombrix
{

// A nominal setting bent by one table row for a unit (1 to 3): multiplied by the unit's figure
// (mode 0) or offset by it, then clamped to lo..hi. A neutral figure, a unit without columns or a
// row the table lacks leave the setting as it is, unclamped.
double bendSetting(const qelmora::unit::Table& table, int row, int unit, double setting, double lo,
                   double hi) noexcept;

class OmbrixPort final : public qelmora::hw::Port
{
public:
    OmbrixPort();

    void prepare(double sampleRate, int maxBlockSize) override;
    bool applyBeforePrepare() const override { return true; }
    void reconfigure(double sampleRate, int maxBlockSize) override;
    void apply(const float* values) override;
    // Both channels, as the unit's monoDirect flag tells the processor; without a right channel
    // nothing is processed.
    void process(float* left, float* right, int numSamples) override;
    void stop() override;
    int latencySamples() const override { return brova::Engine::kLatency; }
    bool latencyIsFixed() const override { return true; }
    void setReference(bool on) override;
    bool isReference() const override { return layer.reference; }

    const brova::Engine& engine() const noexcept { return eq; }
    brova::Engine& engine() noexcept { return eq; }
    const qelmora::hw::UnitLayer& unitLayer() const noexcept { return layer; }

private:
    void prepareLayer(double sampleRate);
    void handOverLayer() noexcept;
    double bend(int row, double setting, double lo, double hi) const noexcept;

    brova::Engine eq;
    qelmora::hw::UnitLayer layer;
    float lastValues[kNumParams] = {};
    bool applied = false;
};

} // namespace ombrix
