#pragma once

#include <juce_core/juce_core.h>

namespace qelmora::hw
{

struct ControlSpec;

// What faceplate controls and displays ask of the editor that holds them. The editor implements
// it and outlives every control it is given to. Message thread only.
class FaceHost
{
public:
    virtual ~FaceHost() = default;

    // Pops up the MIDI-learn menu for this control at the mouse.
    virtual void showLearnMenu(const ControlSpec& control) = 0;
    // MIDI-learn mode is on: clicks choose what to learn instead of changing values.
    virtual bool isLearnMode() const = 0;
    // In learn mode, the user clicked this control.
    virtual void learnClicked(const ControlSpec& control) = 0;
    // Id of the parameter armed for learning, or empty.
    virtual juce::String armedParam() const = 0;
    // The tooltip text of this control.
    virtual juce::String tooltipFor(const ControlSpec& control) const = 0;
};

} // namespace qelmora::hw
