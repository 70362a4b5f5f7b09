#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/unit/HwUnitSpec.h"

#include <atomic>
#include <cstdint>

namespace qelmora::hw
{

// The id of the host bypass parameter that every unit gets after its own parameters.
inline constexpr const char* bypassId = "bypass";

// Counts the changes of a set of parameters' values, made on any thread: a reader that finds the
// same count as before knows that no value changed in between, without reading them.
class ParamChanges
{
public:
    // After the value is stored, so that a reader that sees the new count sees the new value.
    void note() noexcept { count.fetch_add(1, std::memory_order_release); }
    std::uint32_t read() const noexcept { return count.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> count{0};
};

// One host parameter per ParamSpec (in order, kinds it does not know are skipped), then "bypass".
// Every change of their values is noted in changes, when given: a host's, the editor's, a preset's.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout(const std::vector<ParamSpec>& params,
                                                               ParamChanges* changes = nullptr);

// The one text form of a plain parameter value, for the host and for tooltips.
juce::String formatValue(const ParamSpec& spec, float value);

// The host range of a continuous parameter: linear/skewed, or piecewise linear through the
// spec's range points when it has two or more.
juce::NormalisableRange<float> makeRange(const ParamSpec& spec);

// The default of a spec as a normalised value of its host parameter.
float defaultNormalised(const ParamSpec& spec);

} // namespace qelmora::hw
