/*
 * Measures a block's peak and mean square, and passes meter frames through a FIFO from the tapping
 * side to the reader. tapOutput() completes a frame and queues it; readFrames() and
 * numFramesReady() first discard what a requested reset calls for, then look at the queue.
 */
#include "client/hw/HwTaps.h"

#include <cmath>

namespace qelmora::hw
{
namespace
{
void accumulate(const float* samples, int n, float& peak, double& sumSquares) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto s = samples[i];
        peak = juce::jmax(peak, std::abs(s));
        sumSquares += static_cast<double>(s) * static_cast<double>(s);
    }
}
} // namespace

Level measure(const float* left, const float* right, int n) noexcept
{
    Level level;
    if (n <= 0)
        return level;

    double sumSquares = 0.0;
    int counted = 0;
    // Both channels share one peak and one sum. For 512 stereo samples the sum is divided by 1024,
    // with one channel null by 512.
    for (const auto* channel : {left, right})
    {
        if (channel == nullptr)
            continue;
        accumulate(channel, n, level.peak, sumSquares);
        counted += n;
    }
    if (counted > 0)
        level.meanSquare = static_cast<float>(sumSquares / counted);
    return level;
}

void Taps::tapOutput(const float* left, const float* right, int n, MeterFrame& frame) noexcept
{
    const auto out = measure(left, right, n);
    frame.outPeak = out.peak;
    frame.outMeanSquare = out.meanSquare;
    frame.numSamples = n;

    if (streamsOn.load(std::memory_order_relaxed) && left != nullptr)
    {
        outMid.pushMid(left, right, n);
        outSide.pushSide(left, right, n);
    }

    lastGr.store(frame.gainReductionDb, std::memory_order_relaxed);

    int start1, size1, start2, size2;
    frameFifo.prepareToWrite(1, start1, size1, start2, size2);
    // A full FIFO gives a size1 of 0, and the new frame is dropped rather than written over an
    // unread one.
    if (size1 > 0)
    {
        frames[static_cast<size_t>(start1)] = frame;
        frameFifo.finishedWrite(1);
        frameReset.wrote(1);
    }
}

int Taps::readFrames(MeterFrame* dest, int maxFrames) noexcept
{
    discardFramesIfReset();
    int start1, size1, start2, size2;
    // The ready frames may wrap past the end of the ring, hence two runs copied back to back; dest
    // needs room for maxFrames.
    frameFifo.prepareToRead(juce::jmax(0, maxFrames), start1, size1, start2, size2);
    std::copy(frames.begin() + start1, frames.begin() + start1 + size1, dest);
    std::copy(frames.begin() + start2, frames.begin() + start2 + size2, dest + size1);
    frameFifo.finishedRead(size1 + size2);
    frameReset.read(size1 + size2);
    return size1 + size2;
}

int Taps::numFramesReady() noexcept
{
    discardFramesIfReset();
    return frameFifo.getNumReady();
}

void Taps::requestReset() noexcept
{
    frameReset.request();
    inMid.requestReset();
    outMid.requestReset();
    outSide.requestReset();
}

void Taps::discardFramesIfReset() noexcept
{
    frameFifo.finishedRead(frameReset.skip(frameFifo.getNumReady()));
}

} // namespace qelmora::hw
