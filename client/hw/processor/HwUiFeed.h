#pragma once

#include "client/hw/processor/HwTaps.h"

namespace qelmora::hw
{

// What one editor tick hands to the faceplate and the displays. It is built on the tick's stack
// and points into the editor's buffers, which the next tick overwrites: read it during the feed
// call only, never keep the pointers.
struct UiFeed
{
    static constexpr int defaultSampleRate = 44100;

    const MeterFrame* frames = nullptr; // drained this tick, oldest first
    int numFrames = 0;
    double sampleRate = defaultSampleRate; // the host's rate, or 44100 when it gives none
    float dt = 0.0f;                       // seconds since the previous tick
    // Three sample-aligned rolling histories of historySize samples, oldest first.
    const float* inMid = nullptr;
    const float* outMid = nullptr;
    const float* outSide = nullptr;
    int historySize = 0;
    // Samples that entered each history this tick; above historySize the whole history is new.
    int numFresh = 0;
};

} // namespace qelmora::hw
