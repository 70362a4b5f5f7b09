/*
 * Helpers shared by the art tests: they turn embedded bytes into a JSON tree or a picture, find
 * controls in that tree and reduce colours to brightness. A test calls layout() first and hands
 * the root on to the lookups; nothing is cached, so each call parses or decodes again. A lookup
 * that fails gives a void var or a null image, which the caller has to check.
 */
#pragma once

// Reads the compiled-in faceplate resources the way the plug-in does: the layout as JSON, the
// images decoded from the unit's table by their bare file names.

#include "units/ombrix/OmbrixData.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace arttest
{

inline juce::String resourceText(const char* resourceName)
{
    int size = 0;
    const char* bytes = OmbrixData::getNamedResource(resourceName, size);
    return bytes != nullptr ? juce::String::fromUTF8(bytes, size) : juce::String();
}

inline juce::var layout()
{
    return juce::JSON::parse(resourceText("controls_json"));
}

// "strips/knob_1.png" -> the decoded knob_1_png.
inline juce::Image imageFor(const juce::String& layoutImageName)
{
    const auto name =
        layoutImageName.fromLastOccurrenceOf("/", false, false).replaceCharacter('.', '_');
    int size = 0;
    const char* bytes = OmbrixData::getNamedResource(name.toRawUTF8(), size);
    if (bytes == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom(bytes, static_cast<size_t>(size));
}

// Searches in layout order, so the first of two controls with the same id is returned.
inline juce::var controlById(const juce::var& root, const juce::String& id)
{
    if (auto* controls = root.getProperty("controls", {}).getArray())
        for (const auto& c : *controls)
            if (c.getProperty("id", {}).toString() == id)
                return c;
    return {};
}

// var converts to double but not to float, hence the two casts. A void var reads as 0.
inline float number(const juce::var& v)
{
    return static_cast<float>(static_cast<double>(v));
}

// Rec. 709 weights, which add up to 1, so white gives 1. They are applied to the channels as
// stored, and alpha is ignored.
inline float luminance(juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Bilinear sample of a luminance grid; 0 outside.
inline float sample(const std::vector<float>& grid, int width, int height, float x, float y)
{
    // Pixel centres lie at half coordinates: x = 2.5 is exactly column 2, and x = 3 is halfway
    // between columns 2 and 3. floor keeps positions left of the first centre in column -1, where
    // a plain cast would round them to 0.
    const auto fx = x - 0.5f, fy = y - 0.5f;
    const auto x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const auto tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    const auto at = [&](int px, int py)
    {
        return px >= 0 && py >= 0 && px < width && py < height
                   ? grid[static_cast<size_t>(py * width + px)]
                   : 0.0f;
    };
    const auto top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const auto bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

constexpr float degreesToRadians = 3.14159265358979f / 180.0f;

} // namespace arttest
