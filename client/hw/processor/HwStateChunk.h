#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace qelmora::hw
{
// Reads a host state chunk: the framework's binary wrapping of one XML document. The bytes are
// outside input and are not trusted: a wrong header, a chunk over the size limit, invalid UTF-8,
// or text the parser would not read safely (xmltext::isSafeToParse) gives null, never a
// framework assertion.
std::unique_ptr<juce::XmlElement> readStateChunk(const void* data, int sizeInBytes);

// The largest chunk read. What the processor writes stays far below it: view properties are
// bounded when set, every other part by the unit.
constexpr int maxStateChunkBytes = 16 * 1024 * 1024;

// Readers of saved settings, a host chunk's or a user preset file's: only values that survive a
// strict number check reach a parameter.

// A non-negative whole number that fits an int, or nothing.
std::optional<int> wholeIndex(const juce::String& text);

// A plain value limited to the parameter's range, as normalised; the default when it does not
// convert to a finite value.
float normalisedOf(const juce::RangedAudioParameter& p, double plain);

// One target per parameter: its value in the XML's PARAM entries, else its default, so that a
// load never depends on what was there before.
std::vector<float> targetsFrom(const juce::XmlElement& root,
                               const std::vector<juce::RangedAudioParameter*>& params);
} // namespace qelmora::hw
