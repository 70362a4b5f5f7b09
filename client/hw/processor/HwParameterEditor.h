#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qelmora::hw
{

// A plain editor of every host parameter: one row each, a slider, a switch or a list.
//
// The rule every editor of ours keeps (this one and the faceplate editor after it): it never
// registers with the processor itself (juce::AudioProcessor::addListener). Wrappers call
// setValueNotifyingHost on the audio thread (the LV2 wrapper for every value a host sends), and
// that walks the processor's listener list without its lock, so a list that the message thread
// grows or shrinks while audio runs can be read freed. Controls follow their parameter through
// parameter attachments (each parameter's list is locked) or by polling on a timer.
class ParameterEditor : public juce::AudioProcessorEditor
{
public:
    explicit ParameterEditor(juce::AudioProcessor& processor);
    ~ParameterEditor() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    struct Row;
    std::vector<std::unique_ptr<Row>> rows;
    juce::Component content;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterEditor)
};

} // namespace qelmora::hw
