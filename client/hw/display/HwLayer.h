#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What does not move, drawn once into an image of the screen's pixels and copied on every later
// paint. The image is made at the graphics context's physical pixel scale, so a copy is as sharp
// as drawing directly at any window scale or display density; it is drawn again only when that
// scale, the area or the owner's key changes, or after invalidate().
//
// Message thread only.
namespace qelmora::hw
{

class Layer
{
public:
    // Copies the layer over area (component pixels), drawing it first with paintLayer(Graphics&)
    // (in the same component coordinates) when it is out of date. key stands for whatever else
    // the layer shows (a colour, a mode): a different key draws it again.
    template <typename Paint>
    void draw(juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, Paint&& paintLayer)
    {
        switch (prepare(g, area, key))
        {
        case State::none:
            return;
        case State::direct:
            paintLayer(g);
            return;
        case State::stale:
        {
            juce::Graphics lg(image);
            lg.addTransform(imageTransform());
            paintLayer(lg);
            break;
        }
        case State::ready:
            break;
        }
        composite(g);
    }

    void invalidate() noexcept { image = {}; }
    bool isValid() const noexcept { return image.isValid(); }
    // Times the layer was drawn anew.
    int builds() const noexcept { return buildCount; }

    // Larger layers (in pixels) are drawn directly every time: the largest window on a display
    // of twice the density needs some 9 million for the display unit's plate.
    static constexpr juce::int64 maxPixels = 16 << 20;

private:
    enum class State
    {
        none,   // nothing to draw
        direct, // too large to keep: drawn straight into the context
        stale,  // a new image, to draw into
        ready,  // the image as it was
    };

    State prepare(juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key);
    juce::AffineTransform imageTransform() const;
    void composite(juce::Graphics& g) const;

    juce::Image image;
    juce::Rectangle<int> builtArea;
    float builtScale = 0.0f;
    juce::int64 builtKey = 0;
    int buildCount = 0;
};

} // namespace qelmora::hw
