#pragma once

#include <juce_graphics/juce_graphics.h>

// The maker's marks and the embedded typefaces, compiled in from resources/brand and
// resources/fonts. Resource names are the file names with '.' as '_' and other characters that
// are not letters or digits left out: "qelmora-mark.png" is qelmoramark_png.
namespace QelHwBrand
{
extern const char* namedResourceList[];
extern const char* originalFilenames[];
extern const int namedResourceListSize;

// The bytes of a resource and their count; null and a size of 0 for a name outside the table.
const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);
const char* getNamedResourceOriginalFilename(const char* resourceName);
} // namespace QelHwBrand

namespace qelmora::hw
{

// Decoded on first use and then served from juce::ImageCache; a null image if the resource is
// missing. Message thread.
juce::Image brandWordmark(); // light, for dark backgrounds
juce::Image brandMark();
juce::Image brandWordmarkInk(); // dark, for light backgrounds

} // namespace qelmora::hw
