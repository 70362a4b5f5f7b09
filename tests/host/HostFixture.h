#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Loading the built plug-in binaries. LV2 hosting only searches the user's and the system's
// bundle folders, so the test's main points HOME at a folder whose .lv2 links to the build.
namespace qmhost
{

enum class Format
{
    vst3,
    lv2
};

inline juce::String formatName(Format f)
{
    return f == Format::vst3 ? "VST3" : "LV2";
}

// Ours, or the pass-through built with the same wrappers (not in the Windows build).
enum class Build
{
    ours,
    passThrough
};

std::unique_ptr<juce::AudioPluginInstance> load(Format format, double sampleRate, int blockSize,
                                                juce::String& error, Build build = Build::ours);

// Whether this build has the pass-through to load.
bool hasPassThrough();

// The parameters a host shows, in host order (wrapper-added controller parameters left out).
std::vector<juce::AudioProcessorParameter*> visibleParameters(juce::AudioPluginInstance& instance);

// The labels of the parameters in the order the built LV2 bundle declares them.
std::vector<std::string> declaredLv2ParameterLabels();

} // namespace qmhost
