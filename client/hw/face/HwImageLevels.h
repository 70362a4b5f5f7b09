#pragma once

#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <memory>

// An image and its reductions, for drawing a large image small without aliasing. The framework's
// resampler looks at the four source pixels around each destination pixel, so an image shown at
// a fifth of its size skips most of its pixels and shimmers; drawn from a copy reduced by area
// averaging to the next size above the one on screen, the last step is never more than a halving
// and every source pixel counts.
//
// The image may be a filmstrip: each frame is reduced on its own, so neighbouring frames never
// bleed into each other, and every level keeps the strip's frame count and direction.
//
// Built on the message thread (it decodes nothing, only reads pixels); the levels are ordinary
// images, shared like any other. A reduction is made the first time a size asks for it, so an
// editor reduces only as far as its own size and scale need; copies share what is made.
namespace qelmora::hw
{

class ImageLevels
{
public:
    ImageLevels() = default;
    // frames: the number of frames along the strip (1 for a plain image).
    ImageLevels(const juce::Image& image, int frames, bool horizontal);

    // The smallest level whose frames are at least this large in pixels both ways; the image
    // itself when no reduction is that large (or the request is not a positive size). Message
    // thread; the reference stays valid while any copy of these levels lives.
    const juce::Image& levelFor(float frameWidth, float frameHeight) const;

    // Every level, the ones not asked for yet made now.
    int numLevels() const;
    const juce::Image& level(int index) const;
    // The levels made so far, the image itself among them.
    int levelsMade() const noexcept;

    // The levels of an image, reduced once per process: every editor shows the same compiled-in
    // art and strips, and reducing them is the costliest part of opening one. Message thread, or a
    // thread that holds its lock.
    static ImageLevels shared(const juce::Image& image, int frames, bool horizontal);

    // One frame of source reduced to width x height by area averaging (premultiplied pixels).
    static juce::Image reduce(const juce::Image& source, int width, int height);

private:
    struct Levels
    {
        int frames = 1;
        bool horizontal = false;
        bool complete = false;          // no further reduction to make
        std::deque<juce::Image> images; // a deque: references survive a new level
        std::deque<juce::Point<int>> frameSizes;
    };
    std::shared_ptr<Levels> data;

    // The next level's frame size, or nothing when the last level is the smallest.
    static bool nextSize(const Levels& d, juce::Point<int>& size);
    static void reduceOnce(Levels& d);
};

// Draws a small image (a brand mark) stretched over target, from a reduction made on the spot
// when the image is more than twice the size it covers on screen. For images large enough that
// reducing them on every paint would cost, keep an ImageLevels instead.
void drawImageSharp(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target);

} // namespace qelmora::hw
