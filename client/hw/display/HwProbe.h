#pragma once

#include <juce_core/juce_core.h>

#include "client/hw/unit/HwUnitSpec.h"

#include <atomic>
#include <memory>
#include <functional>
#include <utility>
#include <vector>

// Probes measure what the live audio cannot show (a frequency response, a transfer curve, the
// distortion of a sine) on a private port of the unit, built afresh for every measurement and run
// offline on a thread of the probe's own.
//
// Threads: request() and take() belong to the message thread; run() and compute() to the probe
// thread. Every field of the request and the result is guarded by one lock; compute() works
// without it on its own copies and asks the cancel predicate (which takes the lock briefly) before
// every block, so a newer request or the worker's end stops it within one block. A result is only
// ever published for the newest request, and never once the thread is asked to exit.
//
// Every class derived from BasicProbeWorker must call stopWorker() in its destructor: compute() is
// virtual, so the thread must be gone before the most derived object starts to come apart.

namespace juce::dsp
{
class FFT;
}

namespace qelmora::hw
{

template <typename Result> class BasicProbeWorker : public juce::Thread
{
public:
    using Cancelled = std::function<bool()>;

    ~BasicProbeWorker() override
    {
        // A derived class forgot stopWorker(): too late to stop safely, so say so loudly.
        jassert(!isThreadRunning());
        stopWorker();
    }

    // Message thread. A newer request replaces one the thread has not taken yet.
    void request(const std::vector<float>& values, double sampleRate, bool bypass)
    {
        {
            const juce::ScopedLock sl(lock);
            params = values;
            rate = sampleRate > 0.0 ? sampleRate : fallbackRate;
            bypassed = bypass;
            pending = true;
        }
        if (!isThreadRunning())
            startThread(juce::Thread::Priority::low);
        notify();
    }

    // Message thread: moves a finished result out, once.
    bool take(Result& out)
    {
        const juce::ScopedLock sl(lock);
        if (!ready)
            return false;
        out = std::move(result);
        result = Result{};
        ready = false;
        return true;
    }

    // A request waits to be taken or is being measured.
    bool isWorking() const
    {
        const juce::ScopedLock sl(lock);
        return pending || busy;
    }

    bool isBusy() const
    {
        const juce::ScopedLock sl(lock);
        return busy;
    }

    bool isPending() const
    {
        const juce::ScopedLock sl(lock);
        return pending;
    }

    bool hasResult() const
    {
        const juce::ScopedLock sl(lock);
        return ready;
    }

    const UnitSpec& getUnit() const noexcept { return unit; }

    static constexpr double fallbackRate = 48000.0;

protected:
    BasicProbeWorker(const juce::String& name, const UnitSpec& unitSpec)
        : juce::Thread(name), unit(unitSpec)
    {
    }

    // Waits without a time limit: a probe thread is never killed.
    void stopWorker() { stopThread(-1); }

    virtual Result compute(const std::vector<float>& values, double sampleRate, bool bypass,
                           const Cancelled& cancelled) = 0;

    void run() override
    {
        const Cancelled cancelled = [this]
        {
            const juce::ScopedLock sl(lock);
            return threadShouldExit() || pending;
        };

        std::vector<float> values;
        while (!threadShouldExit())
        {
            double sampleRate = fallbackRate;
            bool bypass = false;
            bool taken = false;
            {
                const juce::ScopedLock sl(lock);
                if (pending)
                {
                    values = params;
                    sampleRate = rate;
                    bypass = bypassed;
                    pending = false;
                    busy = true;
                    taken = true;
                }
            }
            if (!taken)
            {
                wait(idleWaitMs);
                continue;
            }

            Result r = compute(values, sampleRate, bypass, cancelled);

            const juce::ScopedLock sl(lock);
            // A measurement cut short by a newer request or by the worker's end is no answer.
            if (!pending && !threadShouldExit())
            {
                result = std::move(r);
                ready = true;
            }
            busy = false;
        }
    }

    const UnitSpec& unit;

private:
    static constexpr int idleWaitMs = 500;

    juce::CriticalSection lock;
    std::vector<float> params;
    double rate = fallbackRate;
    bool bypassed = false;
    bool pending = false;
    bool ready = false;
    bool busy = false;
    Result result{};
};

// The unit's magnitude response: 241 (Hz, dB) points from 20 Hz to 20 kHz, from the impulse
// response of the left channel.
class ResponseProbe : public BasicProbeWorker<std::vector<std::pair<float, float>>>
{
public:
    using Curve = std::vector<std::pair<float, float>>;

    ResponseProbe(const juce::String& name, const UnitSpec& unitSpec);
    ~ResponseProbe() override;

    // Seconds of silence run through the port before the impulse, so that its smoothed values
    // have arrived; 0 or less keeps the default.
    void setSettleSeconds(double seconds) noexcept;
    double getSettleSeconds() const noexcept { return settleSeconds.load(); }

    // What a measurement needs besides the port, kept by the probe so that a thread measuring
    // again and again plans its transform once.
    struct Workspace
    {
        Workspace();
        ~Workspace();
        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> capture;
        std::vector<float> left, right;
    };

    // One measurement on a fresh port of the unit; empty when cancelled() answers true.
    static Curve measure(const UnitSpec& unitSpec, const std::vector<float>& values,
                         double sampleRate, const Cancelled& cancelled, double settle);
    static Curve measure(const UnitSpec& unitSpec, const std::vector<float>& values,
                         double sampleRate, const Cancelled& cancelled, double settle,
                         Workspace& workspace);

    // The flat answer of a bypassed unit.
    static Curve flat();

    // Frequency of point j of a curve.
    static float pointHz(int j) noexcept;

    static constexpr int numPoints = 241;
    static constexpr int blockSize = 256;
    static constexpr int captureBlocks = 128;
    static constexpr int fftOrder = 15;
    static constexpr float impulse = 0.05f;
    static constexpr double defaultSettleSeconds = 0.3;

protected:
    Curve compute(const std::vector<float>& values, double sampleRate, bool bypass,
                  const Cancelled& cancelled) override;

private:
    std::atomic<double> settleSeconds{defaultSettleSeconds}; // read by the probe thread
    Workspace workspace;                                     // probe thread only
};

} // namespace qelmora::hw
