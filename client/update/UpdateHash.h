#pragma once

// The checksum of a downloaded installer. Runs on the update worker.

#include "client/update/UpdateManifest.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace qelmora::update
{

// Lower-case hexadecimal SHA-256 of a regular file, read in chunks; empty text when it cannot
// be read, is a link or not a regular file, or `cancelled` is set meanwhile.
juce::String sha256Of(const juce::File& file, const std::atomic<bool>* cancelled = nullptr);

// True when the file is a regular file with exactly the installer's size and checksum, both
// taken from one open of it.
bool downloadMatches(const juce::File& file, const Installer& installer,
                     const std::atomic<bool>* cancelled = nullptr);

} // namespace qelmora::update
