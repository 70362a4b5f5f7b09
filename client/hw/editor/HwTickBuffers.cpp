#include "client/hw/editor/HwTickBuffers.h"

#include "client/hw/processor/HwProcessor.h"

#include <algorithm>
#include <array>

namespace qelmora::hw
{

TickBuffers::TickBuffers()
    : inMidHistory(static_cast<size_t>(historySize), 0.0f),
      outMidHistory(static_cast<size_t>(historySize), 0.0f),
      outSideHistory(static_cast<size_t>(historySize), 0.0f)
{
    meterFrames.reserve(static_cast<size_t>(Taps::frameCapacity));
    for (auto* fresh : {&inMidFresh, &outMidFresh, &outSideFresh})
        fresh->reserve(static_cast<size_t>(freshCapacity));
}

void TickBuffers::drainStream(Taps::Stream& stream, std::vector<float>& fresh) noexcept
{
    // Within the reserved capacity, so resize never allocates.
    fresh.clear();
    const auto ready = juce::jmin(stream.numReady(), freshCapacity);
    fresh.resize(static_cast<size_t>(ready));
    const auto got = stream.read(fresh.data(), ready);
    fresh.resize(static_cast<size_t>(got));

    // A stream holds less than the capacity, so this only guards the rule "everything ready is
    // consumed": anything beyond is read and dropped.
    std::array<float, 256> sink{};
    while (stream.read(sink.data(), static_cast<int>(sink.size())) > 0)
    {
    }
}

void TickBuffers::roll(std::vector<float>& history, const std::vector<float>& fresh, int n) noexcept
{
    const auto k = juce::jmin(n, historySize);
    if (k <= 0)
        return;
    // One block move of what stays, one block copy of the newest k samples.
    std::copy(history.begin() + k, history.end(), history.begin());
    std::copy(fresh.begin() + (n - k), fresh.begin() + n, history.end() - k);
}

int TickBuffers::drain(Taps& taps) noexcept
{
    meterFrames.clear();
    const auto ready = juce::jmin(taps.numFramesReady(), Taps::frameCapacity);
    meterFrames.resize(static_cast<size_t>(ready));
    meterFrames.resize(static_cast<size_t>(taps.readFrames(meterFrames.data(), ready)));

    drainStream(taps.inMid, inMidFresh);
    drainStream(taps.outMid, outMidFresh);
    drainStream(taps.outSide, outSideFresh);

    // The side stream is pushed with the output mid stream: pad it when it came up short.
    if (outSideFresh.size() < outMidFresh.size())
        outSideFresh.resize(outMidFresh.size(), 0.0f);

    const auto n = static_cast<int>(std::min(inMidFresh.size(), outMidFresh.size()));
    if (n <= 0)
        return 0;

    // The input is pushed before processing and the outputs after it: a count that differs is
    // cut at the end of the longer one, so indices stay aligned.
    for (auto* fresh : {&inMidFresh, &outMidFresh, &outSideFresh})
        fresh->resize(static_cast<size_t>(n), 0.0f);

    roll(inMidHistory, inMidFresh, n);
    roll(outMidHistory, outMidFresh, n);
    roll(outSideHistory, outSideFresh, n);
    return n;
}

UiFeed TickBuffers::feed(double sampleRate, float dt, int numFresh) const noexcept
{
    UiFeed f;
    f.frames = meterFrames.data();
    f.numFrames = static_cast<int>(meterFrames.size());
    f.sampleRate = sampleRate > 0.0 ? sampleRate : static_cast<double>(UiFeed::defaultSampleRate);
    f.dt = dt;
    f.inMid = inMidHistory.data();
    f.outMid = outMidHistory.data();
    f.outSide = outSideHistory.data();
    f.historySize = historySize;
    f.numFresh = juce::jmax(0, numFresh);
    return f;
}

bool canUndoNow(Processor& processor)
{
    return processor.undoHistory.canUndo();
}

bool canRedoNow(Processor& processor)
{
    return processor.undoHistory.canRedo();
}

juce::String barSignature(Processor& processor, const juce::String& banner)
{
    const auto slot = processor.getCompareSlot() == Processor::Slot::B ? 1 : 0;
    return processor.presetDisplayName() + "|" + juce::String(slot) + "|" +
           (canUndoNow(processor) ? "1" : "0") + (canRedoNow(processor) ? "1" : "0") + "|" + banner;
}

} // namespace qelmora::hw
