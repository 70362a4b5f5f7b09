#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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
} // namespace qelmora::hw
