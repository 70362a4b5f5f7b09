#include "client/hw/look/HwBrand.h"

namespace qelmora::hw
{
namespace
{
juce::Image brandImage(const char* resourceName)
{
    int size = 0;
    const char* bytes = QelHwBrand::getNamedResource(resourceName, size);
    if (bytes == nullptr || size <= 0)
        return {};
    // The cache keys on the bytes' address, so every later call reuses the decoded image.
    return juce::ImageCache::getFromMemory(bytes, size);
}
} // namespace

juce::Image brandWordmark()
{
    return brandImage("qelmorawordmarkwhite_png");
}

juce::Image brandMark()
{
    return brandImage("qelmoramark_png");
}

juce::Image brandWordmarkInk()
{
    return brandImage("qelmorawordmarkblack_png");
}

} // namespace qelmora::hw
