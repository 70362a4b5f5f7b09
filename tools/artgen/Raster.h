#pragma once

// A float canvas with premultiplied colour, so that shading, supersampling and compositing keep
// their precision until the single conversion to 8 bits when a PNG is written.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace artgen
{

struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f; // premultiplied
};

Rgba opaque(float r, float g, float b);
Rgba fromColour(juce::Colour c, float alpha = 1.0f);
Rgba over(Rgba top, Rgba bottom);
Rgba scaled(Rgba c, float k);

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec3 normalised(Vec3 v);
float dot(Vec3 a, Vec3 b);

// Light from the upper left, as in a room lit from above, shared by every image so that panel,
// knobs and switches agree.
Vec3 lightDirection();
Vec3 halfVector();

float smoothStep(float edge0, float edge1, float x);
float clamp01(float x);

// Deterministic noise: the same inputs give the same value on every run and machine.
float hashNoise(int x, int y, std::uint32_t seed);      // -1 .. 1
float valueNoise(float x, float y, std::uint32_t seed); // -1 .. 1, smooth

class Canvas
{
public:
    Canvas() = default;
    Canvas(int w, int h);

    int width() const { return w; }
    int height() const { return h; }
    Rgba& at(int x, int y)
    {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
    const Rgba& at(int x, int y) const
    {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    void fill(Rgba c);
    void blendOver(int x, int y, Rgba c);
    void drawOver(const Canvas& src, int x, int y, float opacity = 1.0f);

    // Evaluates `shader` at ss x ss points in every pixel of `area` (canvas pixels, sample points
    // in pixel coordinates) and composites the average over what is there.
    void shade(juce::Rectangle<int> area, int ss, const std::function<Rgba(float, float)>& shader);

    // Ink through a mask: each pixel gets `ink` at the mask's alpha times `opacity(x, y)`.
    void printMask(const juce::Image& mask, Rgba ink,
                   const std::function<float(int, int)>& opacity);

    juce::Image toImage(bool withAlpha) const;
    static Canvas fromImage(const juce::Image& image);

    // Area-averaged resize into an integer size: every source pixel is weighted by how much of
    // it falls into each target pixel, so large reductions do not alias.
    Canvas resized(int newWidth, int newHeight) const;
    Canvas cropped(juce::Rectangle<int> area) const;

private:
    int w = 0, h = 0;
    std::vector<Rgba> px;
};

bool writePng(const Canvas& canvas, const juce::File& file, bool withAlpha);

} // namespace artgen
