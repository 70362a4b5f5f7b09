#pragma once

#include "client/hw/unit/HwUnitSpec.h"

namespace ombrix
{

// The console channel EQ: four bands, the filter pair, input and output.
qelmora::hw::UnitSpec makeUnit();

// A compiled-in resource by its file name ("art_bg.png"), compared exactly; null when there is
// none, and size is then left as it was.
const char* data(const juce::String& fileName, int& size);

// A compiled-in image by its bare file name, decoded once through the image cache.
juce::Image image(const juce::String& fileName);

} // namespace ombrix
