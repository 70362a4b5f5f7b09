#pragma once

#include <juce_graphics/juce_graphics.h>

#include "client/hw/face/HwFaceLayout.h"

// The maker's and the model's marks drawn over the panel art: one badge of the layout into an
// area in component pixels. Shared by the faceplate and by the display unit, which carries the
// same marks on its own plate. Message thread (it decodes the brand images on first use).
namespace qelmora::hw
{

struct Theme;

// Draws badge b into area with the unit's model and kind texts. The kinds: "wordmark" and
// "nameplate" (the maker's wordmark, then for "nameplate" the model), "name" (the model and an
// optional tagline), "text", "desc", "inline", "vtext" and "emblem"; any other kind draws nothing.
void paintBadge(juce::Graphics& g, const FaceLayout::Badge& b, juce::Rectangle<float> area,
                const Theme& theme, const juce::String& model, const juce::String& kind);

// Whether badge b shows its tagline line in an area of this height: "auto" from 28 pixels up.
bool badgeShowsTagline(const FaceLayout::Badge& b, float areaHeight);

// Height of the wordmark image that a "wordmark" or "nameplate" badge draws in an area of this
// height: its fraction of the height, capped at 13 pixels.
float badgeWordmarkHeight(const FaceLayout::Badge& b, float areaHeight);

} // namespace qelmora::hw
