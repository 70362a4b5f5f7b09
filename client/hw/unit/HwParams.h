#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/unit/HwUnitSpec.h"

namespace qelmora::hw
{

// The id of the host bypass parameter that every unit gets after its own parameters.
inline constexpr const char* bypassId = "bypass";

// One host parameter per ParamSpec (in order, kinds it does not know are skipped), then "bypass".
juce::AudioProcessorValueTreeState::ParameterLayout
makeLayout(const std::vector<ParamSpec>& params);

// The one text form of a plain parameter value, for the host and for tooltips.
juce::String formatValue(const ParamSpec& spec, float value);

// The host range of a continuous parameter: linear/skewed, or piecewise linear through the
// spec's range points when it has two or more.
juce::NormalisableRange<float> makeRange(const ParamSpec& spec);

// The default of a spec as a normalised value of its host parameter.
float defaultNormalised(const ParamSpec& spec);

} // namespace qelmora::hw
