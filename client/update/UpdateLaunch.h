#pragma once

// The start of a verified installer: the system's installer on macOS, the setup program on
// Windows, the file manager at the installer's folder on Linux.

#include <juce_core/juce_core.h>

#include <memory>

namespace qelmora::update
{

// Empty text when the installer (or, on Linux, the folder holding it) was opened; else the
// reason.
juce::String launchInstaller(const juce::File& file);

// Opens a page in the desktop's browser, without waiting; false when it could not be handed
// over. On Linux the address goes to the desktop's opener as one argument, and `opener` keeps
// that process: the framework's own way hands the address to a shell, where "$(...)" in it
// would run.
bool openInBrowser(const juce::String& url, std::unique_ptr<juce::ChildProcess>& opener);

namespace core_detail
{

// Starts an absolute program with an argument list (never a shell). A start counts when the
// program is still running after `waitMs` or has ended with exit code 0.
bool startProgram(const juce::StringArray& arguments, int waitMs);

} // namespace core_detail

} // namespace qelmora::update
