/*
 * Draws the maker's wordmark from a font and the round mark from plain shapes. Both start on a
 * transparent in-memory image and end as a Canvas. The wordmark is drawn with spare room and then
 * cut down to its ink, while the mark keeps its full square.
 */
#include "Art.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr float wordmarkTextHeight = 96.0f;
constexpr float wordmarkKerning = 0.12f;
constexpr int wordmarkPadding = 3;
constexpr int markSize = 128;

// Crops to the pixels with any alpha and adds padding on each side, so the result follows the real
// glyph edges and not the font's metrics.
Canvas trimmed(const juce::Image& image, int padding)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // The bounds start inside out, so the first inked pixel sets all four; right stays -1 if there
    // is none.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() > 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A blank image has no ink bounds and is returned uncropped.
    if (right < left)
        return Canvas::fromImage(image);
    // The right and bottom edges are exclusive, hence the + 1. Ink in columns 20 to 29 with
    // padding 3 gives 17 to 33, which is 16 wide.
    const auto area = juce::Rectangle<int>::leftTopRightBottom(
        left - padding, top - padding, right + 1 + padding, bottom + 1 + padding);
    return Canvas::fromImage(image).cropped(area);
}
} // namespace

Canvas wordmark(const Fonts& fonts, juce::Colour ink)
{
    // Bold capitals with open spacing stay readable when the badge shrinks them to 10 pixels.
    const auto font = fonts.sans(wordmarkTextHeight, true).withExtraKerningFactor(wordmarkKerning);
    const juce::String text("QELMORA");
    // The extra 40 leaves 20 pixels on each side for glyphs that reach past their measured width;
    // trimming removes what is unused.
    const auto width = static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 40;
    const auto height = static_cast<int>(std::ceil(font.getHeight())) + 40;
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.setColour(ink);
        g.setFont(font);
        // The y given is the baseline, so the ascent is added to the top margin.
        g.drawSingleLineText(text, 20, 20 + static_cast<int>(std::lround(font.getAscent())));
    }
    return trimmed(image, wordmarkPadding);
}

Canvas mark(juce::Colour ink, juce::Colour accent)
{
    // A ring and a pointer from its middle through the rim: a Q, and a knob set past the top.
    juce::Image image(juce::Image::ARGB, markSize, markSize, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        const auto c = markSize * 0.5f;
        const auto outer = 0.4f * markSize, thickness = 0.125f * markSize;
        juce::Path ring;
        ring.addEllipse(c - outer, c - outer, 2.0f * outer, 2.0f * outer);
        ring.addEllipse(c - outer + thickness, c - outer + thickness, 2.0f * (outer - thickness),
                        2.0f * (outer - thickness));
        // Even-odd filling makes the inner ellipse a hole; with non-zero winding the ring would be
        // a solid disc.
        ring.setUsingNonZeroWinding(false);
        g.setColour(ink);
        g.fillPath(ring);

        juce::Path tail;
        // The tail runs 42.24 pixels along each axis, about 59.7 in all, and so passes the rim at
        // 51.2.
        const auto from = c, to = c + 0.33f * markSize;
        tail.startNewSubPath(from, from);
        tail.lineTo(to, to);
        g.strokePath(tail, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));

        // Drawn last, with a radius of 12.16, so it covers the tail's round start, whose radius is
        // 8.
        const auto dot = 0.095f * markSize;
        g.setColour(accent);
        g.fillEllipse(c - dot, c - dot, 2.0f * dot, 2.0f * dot);
    }
    return Canvas::fromImage(image);
}

} // namespace artgen
