#include "client/hw/display/HwLayer.h"

#include <cmath>

namespace qelmora::hw
{

Layer::State Layer::prepare(juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key)
{
    if (area.isEmpty())
        return State::none;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt(static_cast<float>(area.getWidth()) * scale);
    const int h = juce::roundToInt(static_cast<float>(area.getHeight()) * scale);
    if (!(scale > 0.0f) || w <= 0 || h <= 0 || static_cast<juce::int64>(w) * h > maxPixels)
    {
        image = {};
        return State::direct;
    }
    if (image.isValid() && scale == builtScale && area == builtArea && key == builtKey)
        return State::ready;
    image = juce::Image(juce::Image::ARGB, w, h, true);
    builtScale = scale;
    builtArea = area;
    builtKey = key;
    ++buildCount;
    return State::stale;
}

juce::AffineTransform Layer::imageTransform() const
{
    return juce::AffineTransform::translation(static_cast<float>(-builtArea.getX()),
                                              static_cast<float>(-builtArea.getY()))
        .scaled(static_cast<float>(image.getWidth()) / static_cast<float>(builtArea.getWidth()),
                static_cast<float>(image.getHeight()) / static_cast<float>(builtArea.getHeight()));
}

void Layer::composite(juce::Graphics& g) const
{
    // Where the image meets the screen pixel for pixel, the framework copies it only when the
    // resampling quality is low (or the offset happens to be whole): at a high quality a scale
    // such as 1.25 would blend every pixel with its neighbour, blurred and several times slower.
    // Elsewhere (a layer so small that rounding its size changes the scale) it is resampled well.
    const auto onePixelEach = [this](int pixels, int area)
    {
        const auto ratio = static_cast<float>(area) * builtScale / static_cast<float>(pixels);
        return std::abs(ratio - 1.0f) < 0.001f;
    };
    const bool copy = onePixelEach(image.getWidth(), builtArea.getWidth()) &&
                      onePixelEach(image.getHeight(), builtArea.getHeight());
    g.setImageResamplingQuality(copy ? juce::Graphics::lowResamplingQuality
                                     : juce::Graphics::highResamplingQuality);
    g.drawImage(image, builtArea.toFloat(), juce::RectanglePlacement::stretchToFit);
    // What the owner draws over it is still resampled well.
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
}

} // namespace qelmora::hw
