#pragma once

#include "client/hw/support/HwSpscFifo.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The audio-to-UI channel of the processor: one meter frame per block and three sample streams,
// each a single-producer (audio thread) single-consumer (editor tick) lock-free FIFO of fixed
// size. The writer never waits: what does not fit is dropped.
//
// Emptying a FIFO is the reader's business. Resetting a FIFO moves both of its positions,
// which is only safe when neither side is running; preparation may run on a host thread while
// the editor tick reads. So the preparing side only publishes how many items had been written by
// then, and the reader skips up to that count before it next reads: each position keeps the one
// thread that moves it, and nothing written after the reset is lost.

namespace qelmora::hw
{

struct MeterFrame
{
    float inPeak = 0.0f;
    float outPeak = 0.0f;
    float inMeanSquare = 0.0f;
    float outMeanSquare = 0.0f;
    float gainReductionDb = 0.0f;
    float thresholdDb = 0.0f;
    int numSamples = 0;
    bool bypassed = false;
};

// Peak and mean square of up to two channels; right may be null. A mean square over no samples
// is 0.
struct Level
{
    float peak = 0.0f;
    float meanSquare = 0.0f;
};
// The same, written into the caller's own fields: handing the two floats back together makes
// the compiler pack them through memory, and the processor then waits for both stores before
// it can load them as one.
void measureInto(const float* left, const float* right, int n, float& peak,
                 float& meanSquare) noexcept;
inline Level measure(const float* left, const float* right, int n) noexcept
{
    Level level;
    measureInto(left, right, n, level.peak, level.meanSquare);
    return level;
}

// Counts on both sides of one FIFO, so that an emptying asked for on the writer's side is done
// by the reader (see above).
class ReaderReset
{
public:
    // Writer: n items were published.
    void wrote(int n) noexcept { written += static_cast<std::uint64_t>(n); }

    // Writer's side, never while the writer runs: everything written so far is to be skipped.
    void request() noexcept { discardBefore.store(written, std::memory_order_release); }

    // Reader: how many of the ready items to skip before reading; they count as read.
    int skip(int ready) noexcept
    {
        const auto target = discardBefore.load(std::memory_order_acquire);
        if (readCount >= target)
            return 0;
        const auto n = static_cast<int>(
            juce::jmin(target - readCount, static_cast<std::uint64_t>(juce::jmax(0, ready))));
        readCount += static_cast<std::uint64_t>(n);
        return n;
    }

    // Reader: n items were read.
    void read(int n) noexcept { readCount += static_cast<std::uint64_t>(n); }

private:
    std::uint64_t written = 0;   // writer's side only
    std::uint64_t readCount = 0; // reader only
    std::atomic<std::uint64_t> discardBefore{0};
};

template <int N> class SampleStream
{
public:
    static constexpr int capacity = N;

    SampleStream() : buffer(static_cast<size_t>(N), 0.0f) {}

    // Writer (audio thread): (left + right) / 2, or left alone when right is null.
    void pushMid(const float* left, const float* right, int n) noexcept
    {
        push(left, right, n, 1.0f);
    }

    // Writer (audio thread): (left - right) / 2, or zeros when right is null.
    void pushSide(const float* left, const float* right, int n) noexcept
    {
        push(left, right, n, -1.0f);
    }

    // Reader (editor tick): moves up to maxSamples ready samples into dest, oldest first, and
    // returns how many. Samples ready beyond maxSamples stay for the next read.
    int read(float* dest, int maxSamples) noexcept
    {
        discardIfReset();
        int start1, size1, start2, size2;
        fifo.prepareToRead(juce::jmax(0, maxSamples), start1, size1, start2, size2);
        copyOut(dest, start1, size1);
        copyOut(dest + size1, start2, size2);
        fifo.finishedRead(size1 + size2);
        reset.read(size1 + size2);
        return size1 + size2;
    }

    // Reader: what read() would return at most now.
    int numReady() noexcept
    {
        discardIfReset();
        return fifo.getNumReady();
    }

    // Preparing side, never while the writer runs: what the stream holds now is never read.
    void requestReset() noexcept { reset.request(); }

    SpscFifo fifo{N};
    std::vector<float> buffer;

private:
    // sign +1 for mid, -1 for side; negating is exact, so l + (-r) is l - r.
    void push(const float* left, const float* right, int n, float sign) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite(n, start1, size1, start2, size2);
        write(left, right, sign, 0, start1, size1);
        write(left, right, sign, size1, start2, size2);
        fifo.finishedWrite(size1 + size2);
        reset.wrote(size1 + size2);
    }

    void write(const float* left, const float* right, float sign, int from, int start,
               int size) noexcept
    {
        auto* out = buffer.data() + start;
        if (right == nullptr && sign > 0.0f)
            std::copy(left + from, left + from + size, out);
        else if (right == nullptr)
            std::fill(out, out + size, 0.0f);
        else
            for (int i = 0; i < size; ++i)
                out[i] = (left[from + i] + sign * right[from + i]) * 0.5f;
    }

    void copyOut(float* dest, int start, int size) const noexcept
    {
        if (size > 0)
            std::copy(buffer.data() + start, buffer.data() + start + size, dest);
    }

    void discardIfReset() noexcept { fifo.finishedRead(reset.skip(fifo.getNumReady())); }

    ReaderReset reset;
};

class Taps
{
public:
    static constexpr int frameCapacity = 1024;
    static constexpr int streamCapacity = 32768;
    using Stream = SampleStream<streamCapacity>;

    Taps() : frames(static_cast<size_t>(frameCapacity)) {}

    // Writer (audio thread), after processing: completes the frame with the output meters,
    // pushes the output streams when `streams` is set, and publishes the frame (dropped when the
    // FIFO is full). right may be null. The caller reads streamsOn once per block and passes the
    // same answer to its input push, so that the three streams always cover the same blocks.
    void tapOutput(const float* left, const float* right, int n, MeterFrame& frame,
                   bool streams) noexcept;
    // The same, for a caller that pushes no input stream: reads streamsOn itself.
    void tapOutput(const float* left, const float* right, int n, MeterFrame& frame) noexcept
    {
        tapOutput(left, right, n, frame, streamsOn.load(std::memory_order_relaxed));
    }

    // Reader (editor tick): moves up to maxFrames ready frames into dest, oldest first.
    int readFrames(MeterFrame* dest, int maxFrames) noexcept;
    int numFramesReady() noexcept;

    // Preparing side, never while the writer runs: what the four FIFOs hold now is never read.
    void requestReset() noexcept;

    SpscFifo frameFifo{frameCapacity};
    std::vector<MeterFrame> frames;
    Stream inMid;
    Stream outMid;
    Stream outSide;

    // Set by the editor tick (exchange) while some display wants samples; read by the audio
    // thread, so streams start and stop on block boundaries.
    std::atomic<bool> streamsOn{false};
    // Gain reduction of the latest block, for the faceplate lamps.
    std::atomic<float> lastGr{0.0f};

private:
    void discardFramesIfReset() noexcept;

    ReaderReset frameReset;
};

} // namespace qelmora::hw
