#include "client/hw/processor/HwProcessor.h"

#include "client/hw/support/HwFlushDenormals.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qelmora::hw
{
namespace
{
UnitSpec checked(UnitSpec spec)
{
    if (!spec.makePort)
        throw std::invalid_argument(("The unit \"" + spec.product.id +
                                     "\" has no port factory, so it cannot process audio.")
                                        .toStdString());
    return spec;
}

std::unique_ptr<Port> makePort(const UnitSpec& spec)
{
    auto made = spec.makePort();
    if (made == nullptr)
        throw std::invalid_argument(
            ("The port factory of the unit \"" + spec.product.id + "\" returned no port.")
                .toStdString());
    return made;
}
} // namespace

Processor::Processor(UnitSpec spec)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      unitSpec(checked(std::move(spec))),
      parameterTree(*this, nullptr,
                    juce::Identifier(unitSpec.product.id.isNotEmpty() ? unitSpec.product.id
                                                                      : juce::String("Unit")),
                    makeLayout(unitSpec.params, &paramChanges))
{
    port = makePort(unitSpec);

    values.assign(unitSpec.params.size(), 0.0f);
    for (size_t i = 0; i < unitSpec.params.size(); ++i)
    {
        const auto& paramSpec = unitSpec.params[i];
        if (auto* p = parameterTree.getParameter(paramSpec.id))
        {
            hostParams.push_back(p);
            valueSources.push_back({p, dynamic_cast<juce::AudioParameterFloat*>(p), i});
        }
        else
        {
            values[i] = defaultNormalised(paramSpec); // a kind without a host parameter stays put
        }
    }
    bypassParam = parameterTree.getParameter(bypassId);
    bypassSwitch = dynamic_cast<juce::AudioParameterBool*>(bypassParam);

    reportLatency(port->latencySamples());
    portLatency.store(reportedLatency.load(std::memory_order_relaxed), std::memory_order_relaxed);
    initialiseState();
    // Started last, so a host that builds instances off the message thread never has a watch
    // tick see a half-built processor; a port whose latency never changes needs no watch.
    if (!port->latencyIsFixed())
        latencyWatch.startTimerHz(latencyWatchHz);
}

Processor::~Processor()
{
    lifetime->end();
    latencyWatch.stopTimer();
}

const juce::String Processor::getName() const
{
    return unitSpec.product.name;
}

juce::StringArray Processor::getAlternateDisplayNames() const
{
    return {unitSpec.product.model};
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    // The LV2 wrapper sets a bypass parameter from its "enabled" port on every block, on the
    // audio thread, and so tells every processor listener every block. Without one it calls
    // processBlockBypassed, which runs the same latency-matched dry path; "bypass" stays an
    // ordinary parameter there.
    if (wrapperType == wrapperType_LV2)
        return nullptr;
    return bypassParam;
}

void Processor::announceParametersToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* p : getParameters())
        p->sendValueChangedMessageToListeners(p->getValue());
}

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

int Processor::ringSizeFor(int latency) noexcept
{
    int size = 1;
    while (size <= juce::jmax(latency, minDryRing))
        size *= 2;
    return size;
}

void Processor::reportLatency(int samples)
{
    setLatencySamples(samples);
    reportedLatency.store(getLatencySamples(), std::memory_order_relaxed);
}

bool Processor::latencyWatched() const
{
    return latencyWatch.isTimerRunning();
}

void Processor::LatencyWatch::timerCallback()
{
    // Under the lifetime: a host that destroys the processor on its own thread waits for a tick
    // that is running.
    auto tick = [this]
    {
        const auto latest = owner.portLatency.load(std::memory_order_relaxed);
        if (latest != owner.reportedLatency.load(std::memory_order_relaxed))
            owner.reportLatency(latest);
    };
    owner.lifetime->runIfAlive(tick);
}

void Processor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    monoScratch.assign(static_cast<size_t>(juce::jmax(1, samplesPerBlock)), 0.0f);

    if (lastSampleRate <= 0.0)
    {
        if (port->applyBeforePrepare())
        {
            readValues();
            port->apply(values.data());
        }
        port->prepare(sampleRate, samplesPerBlock);
    }
    else if (sampleRate != lastSampleRate)
    {
        port->reconfigure(sampleRate, samplesPerBlock);
    }
    else
    {
        port->stop();
    }
    lastSampleRate = sampleRate;

    reportLatency(port->latencySamples());
    portLatency.exchange(reportedLatency.load(std::memory_order_relaxed),
                         std::memory_order_relaxed);

    taps.requestReset();

    const auto wanted = ringSizeFor(reportedLatency.load(std::memory_order_relaxed));
    if (wanted != ringSize)
    {
        dryRing.assign(static_cast<size_t>(wanted) * 2, 0.0f);
        ringSize = wanted;
    }
    clearDry();

    // The LV2 wrapper prepares once, on the thread that makes the instance, after it has started
    // listening and before the host runs it.
    announceParametersToLv2Host();
}

void Processor::reset()
{
    if (lastSampleRate > 0.0)
        port->stop();
    clearDry();
}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock(buffer, midi, false);
}

void Processor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock(buffer, midi, true);
}

void Processor::readValues() noexcept
{
    // Read first: a change made while the values are read is read again in the next block.
    const auto changes = paramChanges.read();
    if (valuesRead && changes == valuesAt)
        return;

    float* const slots = values.data();
    for (auto& source : valueSources)
    {
        float& slot = slots[source.slot];
        if (source.asFloat == nullptr)
        {
            slot = source.param->getValue();
            continue;
        }
        // Compared by bits: the same plain value always converts to the same normalised one.
        const auto plain = source.asFloat->get();
        std::uint32_t bits;
        std::memcpy(&bits, &plain, sizeof bits);
        if (!source.known || bits != source.plainBits)
        {
            source.normalised = source.asFloat->convertTo0to1(plain);
            source.plainBits = bits;
            source.known = true;
        }
        slot = source.normalised;
    }
    valuesAt = changes;
    valuesRead = true;
}

void Processor::runBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                         bool hostBypass) noexcept
{
    const ScopedFlushDenormals noDenormals;
    hostBypassed.store(hostBypass, std::memory_order_relaxed);

    midiLearn.processMidi(midi);

    const auto numChannels = buffer.getNumChannels();
    for (int ch = getTotalNumInputChannels(); ch < numChannels; ++ch)
        if (!buffer.hasBeenCleared())
            buffer.clear(ch, 0, buffer.getNumSamples());

    const auto used = juce::jmin(getTotalNumOutputChannels(), numChannels);
    const auto n = buffer.getNumSamples();
    if (n <= 0 || used <= 0)
        return;

    float* left = buffer.getWritePointer(0);
    float* right = used >= 2 ? buffer.getWritePointer(1) : nullptr;

    // A host that skips preparation gets silence: the port has no state to run on yet.
    if (lastSampleRate <= 0.0)
    {
        for (int ch = 0; ch < used; ++ch)
            buffer.clear(ch, 0, n);
        return;
    }

    MeterFrame frame;
    frame.bypassed = hostBypass || (bypassSwitch != nullptr ? bypassSwitch->get()
                                                            : bypassParam != nullptr &&
                                                                  bypassParam->getValue() >= 0.5f);

    measureInto(left, right, n, frame.inPeak, frame.inMeanSquare);

    // Read once: the input and output streams must cover the same blocks.
    const bool streams = taps.streamsOn.load(std::memory_order_relaxed);
    if (streams)
        taps.inMid.pushMid(left, right, n);

    if (frame.bypassed)
    {
        delayDry(left, right, n);
    }
    else
    {
        keepDry(left, right, n);
        readValues();
        port->apply(values.data());
        portLatency.store(port->latencySamples(), std::memory_order_relaxed);
        processPort(left, right, n);
        frame.gainReductionDb = port->gainReductionDb();
        frame.thresholdDb = port->thresholdDb();
    }

    taps.tapOutput(left, right, n, frame, streams);
}

void Processor::processPort(float* left, float* right, int n) noexcept
{
    if (right != nullptr)
    {
        port->process(left, right, n);
        return;
    }
    if (unitSpec.monoDirect)
    {
        port->process(left, nullptr, n);
        return;
    }

    auto* scratch = monoScratch.data();
    const auto chunkMax = static_cast<int>(monoScratch.size());
    for (int offset = 0; offset < n; offset += chunkMax)
    {
        const auto chunk = juce::jmin(chunkMax, n - offset);
        if (unitSpec.monoSecondSilent)
            std::fill(scratch, scratch + chunk, 0.0f);
        else
            std::copy(left + offset, left + offset + chunk, scratch);
        port->process(left + offset, scratch, chunk);
    }
}

namespace
{
// Most blocks are short: inline moves cost less than the library call each channel paid twice.
void copySamples(float* dest, const float* src, int n) noexcept
{
    constexpr int kStep = 8;
    int i = 0;
    for (; i + kStep <= n; i += kStep)
        std::memcpy(dest + i, src + i, sizeof(float) * kStep);
    for (; i < n; ++i)
        dest[i] = src[i];
}
} // namespace

void Processor::keepDry(const float* left, const float* right, int n) noexcept
{
    if (ringSize <= 0 || n <= 0)
        return;

    // Of a block longer than the ring only its last ringSize samples survive, at the positions
    // they would have reached one by one.
    const auto kept = juce::jmin(n, ringSize);
    const auto skipped = n - kept;
    const auto start = (ringWrite + skipped) & (ringSize - 1);
    const auto first = juce::jmin(kept, ringSize - start);

    const float* channels[] = {left, right};
    for (size_t c = 0; c < 2; ++c)
    {
        if (channels[c] == nullptr)
            continue;
        const auto* src = channels[c] + skipped;
        auto* ring = dryRing.data() + c * static_cast<size_t>(ringSize);
        copySamples(ring + start, src, first);
        copySamples(ring, src + first, kept - first);
    }
    ringWrite = (ringWrite + n) & (ringSize - 1);
}

void Processor::delayDry(float* left, float* right, int n) noexcept
{
    if (ringSize <= 0 || n <= 0)
        return;

    const auto delay = juce::jmin(reportedLatency.load(std::memory_order_relaxed), ringSize - 1);
    if (delay <= 0)
    {
        keepDry(left, right, n);
        return;
    }

    // One sample at a time: every sample is in the ring before the one delay later reads it, so
    // a block of any length, longer than the ring too, comes out as one continuous line.
    const auto mask = ringSize - 1;
    float* channels[] = {left, right};
    for (size_t c = 0; c < 2; ++c)
    {
        auto* samples = channels[c];
        if (samples == nullptr)
            continue;
        auto* ring = dryRing.data() + c * static_cast<size_t>(ringSize);
        auto w = ringWrite;
        for (int i = 0; i < n; ++i)
        {
            ring[w] = samples[i];
            samples[i] = ring[(w - delay) & mask];
            w = (w + 1) & mask;
        }
    }
    ringWrite = (ringWrite + n) & mask;
}

void Processor::clearDry() noexcept
{
    std::fill(dryRing.begin(), dryRing.end(), 0.0f);
    ringWrite = 0;
}

const ParamSpec* Processor::paramSpec(const juce::String& id) const
{
    for (const auto& spec : unitSpec.params)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

juce::RangedAudioParameter* Processor::parameter(const juce::String& id) const
{
    return parameterTree.getParameter(id);
}

bool Processor::isBypassedNow() const noexcept
{
    return isHostBypassed() || (bypassParam != nullptr && bypassParam->getValue() >= 0.5f);
}

int Processor::bypassIndex() const
{
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (all[i] == bypassParam)
            return i;
    return -1;
}

} // namespace qelmora::hw
