#pragma once

#include "client/hw/display/HwDisplay.h"
#include "client/hw/look/HwLookAndFeel.h"

#include "DisplayFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Display kinds tested on their own: the theme with the embedded faces, view properties kept in
// a map as the display unit would bind them, synthetic ticks of meter frames and sample
// histories, and renders written beside the test binary.
namespace kindstest
{

struct Look
{
    Look() : lookAndFeel(displaytest::loadedTheme({})) {}
    const qelmora::hw::Theme& theme() const { return lookAndFeel.theme; }
    qelmora::hw::LookAndFeel lookAndFeel;
};

// View properties in a map, bound to a display as the display unit binds the processor's.
struct Views
{
    void bind(qelmora::hw::Display& d)
    {
        d.getView = [this](const juce::String& key, const juce::var& fallback)
        {
            const auto it = values.find(key);
            return it == values.end() ? fallback : it->second;
        };
        d.setView = [this](const juce::String& key, const juce::var& v) { values[key] = v; };
    }
    std::map<juce::String, juce::var> values;
};

// One tick: meter frames and optional histories (oldest first).
struct Tick
{
    std::vector<qelmora::hw::MeterFrame> frames;
    std::vector<float> inMid, outMid, outSide;
    double rate = 44100.0;
    float dt = 1.0f / 30.0f;
    int fresh = 1470;

    qelmora::hw::UiFeed feed() const
    {
        qelmora::hw::UiFeed f;
        f.frames = frames.empty() ? nullptr : frames.data();
        f.numFrames = static_cast<int>(frames.size());
        f.sampleRate = rate;
        f.dt = dt;
        f.inMid = inMid.empty() ? nullptr : inMid.data();
        f.outMid = outMid.empty() ? nullptr : outMid.data();
        f.outSide = outSide.empty() ? nullptr : outSide.data();
        f.historySize = static_cast<int>(outMid.size());
        f.numFresh = outMid.empty() ? 0 : fresh;
        return f;
    }
};

// A frame of a steady sine: peak and mean square from the RMS levels in dBFS.
inline qelmora::hw::MeterFrame frame(float inRmsDb, float outRmsDb, float grDb = 0.0f,
                                     bool bypassed = false, float thresholdDb = 0.0f,
                                     int samples = 1470)
{
    qelmora::hw::MeterFrame f;
    const float in = std::pow(10.0f, inRmsDb / 20.0f), out = std::pow(10.0f, outRmsDb / 20.0f);
    f.inMeanSquare = in * in;
    f.outMeanSquare = out * out;
    f.inPeak = in * std::sqrt(2.0f);
    f.outPeak = out * std::sqrt(2.0f);
    f.gainReductionDb = grDb;
    f.thresholdDb = thresholdDb;
    f.numSamples = samples;
    f.bypassed = bypassed;
    return f;
}

inline Tick framesTick(std::vector<qelmora::hw::MeterFrame> frames, float dt = 1.0f / 30.0f)
{
    Tick t;
    t.frames = std::move(frames);
    t.dt = dt;
    return t;
}

// A display rendered at its own size (opaque, on the glass colour so traces show), kept as an
// artefact.
inline juce::Image render(qelmora::hw::Display& d, const juce::String& name)
{
    juce::Image image(juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(d.theme().displayGlass);
        d.paintEntireComponent(g, true);
    }
    EXPECT_TRUE(displaytest::writePng(image, displaytest::artefact(name + ".png")));
    return image;
}

inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// Pixels near a colour in a rectangle of the image.
inline int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     int tolerance = 60)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance(image.getPixelAt(x, y), colour) < tolerance)
                ++n;
    return n;
}

// Pixels in a rectangle brighter than the glass by a margin (any ink at all).
inline int countInk(const juce::Image& image, juce::Rectangle<int> area, float margin = 0.15f)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > margin)
                ++n;
    return n;
}

// The first row from the top (or -1) in column x, between y0 and y1, with a pixel near colour.
inline int topmostNear(const juce::Image& image, int x, int y0, int y1, juce::Colour colour,
                       int tolerance = 60)
{
    for (int y = std::max(0, y0); y < std::min(y1, image.getHeight()); ++y)
        if (colourDistance(image.getPixelAt(x, y), colour) < tolerance)
            return y;
    return -1;
}

} // namespace kindstest
