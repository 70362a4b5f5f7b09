#pragma once

// The parts of the faceplate layout document that the artwork is drawn from. Reading the document
// itself (rather than a copy of its numbers) keeps the printed scales where the controls turn.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artgen
{

struct ScaleMark
{
    juce::String label;
    float value = 0.0f;
    float angle = 0.0f;
};

struct Strip
{
    juce::String image; // with its folder part, as in the document
    int count = 0;
    int frameWidth = 0, frameHeight = 0;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f; // in frame pixels
    float angleFirst = 0.0f, angleLast = 0.0f;

    juce::String fileName() const { return image.fromLastOccurrenceOf("/", false, false); }
};

struct Knob
{
    juce::String id, label;
    float cx = 0.0f, cy = 0.0f, radius = 0.0f;
    float angleMin = -135.0f, angleMax = 135.0f;
    Strip strip;
    std::vector<ScaleMark> scale; // in document order
};

struct Switch
{
    juce::String id, label;
    juce::Rectangle<float> box;
    int defaultState = 0;
    juce::StringArray states;
    Strip frames;
};

struct Zone
{
    juce::String id;
    juce::Rectangle<float> rect;
};

struct Badge
{
    juce::String id, kind, align;
    juce::Rectangle<float> rect;
    float nameFrac = -1.0f, wordmarkFrac = -1.0f;
};

struct Layout
{
    float artWidth = 0.0f, artHeight = 0.0f, artScale = 2.0f;
    juce::String artFile;
    std::vector<Zone> zones;
    std::vector<Badge> badges;
    std::vector<Knob> knobs;
    std::vector<Switch> switches;
    std::vector<std::pair<juce::String, Strip>> strips; // knob strips in document order

    // Empty on success, else what is wrong with the document.
    static juce::String read(const juce::String& json, Layout& out);

    // Angle of a plain value on a knob's scale: piecewise linear between its marks.
    static float angleOnScale(const Knob& knob, float value);
};

} // namespace artgen
