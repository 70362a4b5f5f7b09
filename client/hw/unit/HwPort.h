#pragma once

// The signal-processing side of a unit. The processor owns one for the host's audio thread;
// each probe builds a private one and runs it offline on its own thread. A port is used by one
// thread at a time, and apply() and process() must neither allocate nor lock.

namespace qelmora::hw
{

class Port
{
public:
    virtual ~Port() = default;

    virtual void prepare(double sampleRate, int maxBlockSize) = 0;

    // True when the owner should hand the current values to apply() before the first prepare().
    virtual bool applyBeforePrepare() const = 0;

    // A new sample rate; filter memories may be kept.
    virtual void reconfigure(double sampleRate, int maxBlockSize) = 0;

    // One normalised value (0 to 1) per ParamSpec, in ParamSpec order; bypass is not among them.
    virtual void apply(const float* values) = 0;

    // In place; right may be null only for units that process a single channel directly.
    virtual void process(float* left, float* right, int numSamples) = 0;

    virtual void stop() = 0;

    virtual float gainReductionDb() const { return 0.0f; }
    virtual float thresholdDb() const { return 0.0f; }
    virtual int latencySamples() const = 0;
    // True when latencySamples() never changes: nothing then watches it for the host.
    virtual bool latencyIsFixed() const { return false; }

    virtual void setReference(bool on) = 0;
    virtual bool isReference() const = 0;
};

} // namespace qelmora::hw
