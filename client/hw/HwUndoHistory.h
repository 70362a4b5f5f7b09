#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Placeholder: the undo history lands with the host state.
namespace qelmora::hw
{
class UndoHistory
{
public:
    UndoHistory(juce::AudioProcessor& processor, int limit)
    {
        juce::ignoreUnused(processor, limit);
    }
};
} // namespace qelmora::hw
