#pragma once

// The start of a verified installer: the system's installer on macOS, the setup program on
// Windows, the file manager at the installer's folder on Linux.

#include <juce_core/juce_core.h>

namespace qelmora::update
{

// Empty text when the installer (or, on Linux, the folder holding it) was opened; else the
// reason.
juce::String launchInstaller(const juce::File& file);

namespace core_detail
{

// Starts an absolute program with an argument list (never a shell). A start counts when the
// program is still running after `waitMs` or has ended with exit code 0.
bool startProgram(const juce::StringArray& arguments, int waitMs);

} // namespace core_detail

} // namespace qelmora::update
