#pragma once

#include <juce_graphics/juce_graphics.h>

#include "client/hw/processor/HwTaps.h"

#include <algorithm>
#include <cmath>

// Small pieces shared by the level and curve displays: meter levels from the tick's frames, and
// the rule that keeps a label inside the glass (a label that cannot fit is left out).

namespace qelmora::hw::shapes
{

constexpr float meterFloorDb = -120.0f;

// 20 log10 of an amplitude, floored at -120 dB; -120 when it is not positive.
inline float amplitudeDb(double amplitude) noexcept
{
    if (!(amplitude > 0.0))
        return meterFloorDb;
    return std::max(meterFloorDb, static_cast<float>(20.0 * std::log10(amplitude)));
}

// Mean squares of a tick's frames weighted by their sample counts (bypassed frames included).
struct Energy
{
    double samples = 0.0, in = 0.0, out = 0.0;

    static Energy of(const MeterFrame* frames, int numFrames) noexcept
    {
        Energy e;
        for (int i = 0; i < numFrames; ++i)
        {
            const auto& f = frames[i];
            const double n = f.numSamples;
            e.samples += n;
            e.in += static_cast<double>(f.inMeanSquare) * n;
            e.out += static_cast<double>(f.outMeanSquare) * n;
        }
        return e;
    }
    float inDb() const noexcept { return amplitudeDb(std::sqrt(in / samples)); }
    float outDb() const noexcept { return amplitudeDb(std::sqrt(out / samples)); }
};

// The deepest reduction of the frames that were not bypassed, never above 0 dB.
inline float deepestReduction(const MeterFrame* frames, int numFrames) noexcept
{
    float g = 0.0f;
    for (int i = 0; i < numFrames; ++i)
        if (!frames[i].bypassed)
            g = std::min(g, frames[i].gainReductionDb);
    return g;
}

// A label box moved the least distance that puts it wholly inside area; empty when it cannot fit.
inline juce::Rectangle<float> keepInside(juce::Rectangle<float> box, juce::Rectangle<float> area)
{
    if (box.getWidth() > area.getWidth() || box.getHeight() > area.getHeight() || box.isEmpty())
        return {};
    return box.constrainedWithin(area);
}

// A size from bounds less fixed margins, never negative.
inline float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

} // namespace qelmora::hw::shapes
