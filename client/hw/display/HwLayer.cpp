#include "client/hw/display/HwLayer.h"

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
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(image, builtArea.toFloat(), juce::RectanglePlacement::stretchToFit);
}

} // namespace qelmora::hw
