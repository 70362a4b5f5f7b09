#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qelmora::hw
{

class FaceControl;
class FaceHost;
struct Theme;

// Draws the MIDI-learn marks over a set of controls (in their parent's coordinates): a pulsing
// ring around the control whose parameter is armed, and, while learn mode is on, a dashed outline
// around every other control that has a parameter. Controls without a parameter get none. The
// pulse follows the clock, so it moves as often as the owner repaints. Message thread.
void paintLearnMarks(juce::Graphics& g, const std::vector<FaceControl*>& controls,
                     const FaceHost& host, const Theme& theme);

} // namespace qelmora::hw
