#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <memory>
#include <string>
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

// load, then every bus enabled and prepared as a host does before it runs an instance.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format, double sampleRate,
                                                        int blockSize, juce::String& error);

// The parameters a host shows, in host order (wrapper-added controller parameters left out).
std::vector<juce::AudioProcessorParameter*> visibleParameters(juce::AudioPluginInstance& instance);

// The labels of the parameters in the order the built LV2 bundle declares them.
std::vector<std::string> declaredLv2ParameterLabels();

// What is written to the standard error stream while one lives: a loaded debug binary logs its
// framework assertions there. Nothing is caught on Windows.
class CapturedErrors
{
public:
    CapturedErrors();
    ~CapturedErrors();
    // Ends the capture; the text written since it began.
    std::string text();

private:
    void restore();
    int saved = -1;
    std::FILE* file = nullptr;
};

} // namespace qmhost
