#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Placeholder: MIDI learn lands with the preset files.
namespace qelmora::hw
{
class MidiLearn
{
public:
    explicit MidiLearn(juce::AudioProcessorValueTreeState& tree) { juce::ignoreUnused(tree); }
    void processMidi(const juce::MidiBuffer&) noexcept {}
    void restoreFromState() {}
};
} // namespace qelmora::hw
