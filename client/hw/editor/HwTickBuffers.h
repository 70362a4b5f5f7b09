#pragma once

#include "client/hw/processor/HwUiFeed.h"
#include "client/hw/processor/HwTaps.h"

#include <vector>

namespace qelmora::hw
{

class Processor;

// The editor tick's side of the audio taps: every ready meter frame and sample is moved into
// buffers sized once here, and the three sample streams roll through fixed histories. A steady
// drain never allocates: the buffers are reserved for the largest amount a FIFO can hold.
//
// Message thread only (the single reader of the taps).
class TickBuffers
{
public:
    static constexpr int historySize = 8192;
    static constexpr int freshCapacity = Taps::streamCapacity;

    TickBuffers();

    // Empties the frame FIFO and the three streams into the fresh buffers, aligns the streams
    // and rolls the histories; returns the number of samples that entered each history.
    int drain(Taps& taps) noexcept;

    // A feed over the buffers as the last drain left them.
    UiFeed feed(double sampleRate, float dt, int numFresh) const noexcept;

    std::vector<MeterFrame> meterFrames;
    std::vector<float> inMidHistory, outMidHistory, outSideHistory;
    std::vector<float> inMidFresh, outMidFresh, outSideFresh;

private:
    static void drainStream(Taps::Stream& stream, std::vector<float>& fresh) noexcept;
    static void roll(std::vector<float>& history, const std::vector<float>& fresh, int n) noexcept;
};

// The menu bar's change key: everything it shows from the processor, plus the learn banner.
juce::String barSignature(Processor& processor, const juce::String& banner);

// Undo and redo keys enabled; the same tests feed the menu bar and the signature.
bool canUndoNow(Processor& processor);
bool canRedoNow(Processor& processor);

} // namespace qelmora::hw
