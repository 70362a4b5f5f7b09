#pragma once

// Windows: the update tests' stand-in installer (tests/support/TestInstaller.cpp), built next to
// the test program, and the marker file it reports its start in.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN // leaves the sockets to winsock2.h, which the test server includes
#endif
#include <windows.h>

#include <juce_core/juce_core.h>

namespace qelmora::update::fixtures
{

inline juce::File testInstallerProgram()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getSiblingFile("qm_test_installer.exe");
}

// Names the marker for the programs this process starts, for one scope.
class ScopedInstallerMarker
{
public:
    explicit ScopedInstallerMarker(const juce::File& marker)
    {
        ::SetEnvironmentVariableW(name, marker.getFullPathName().toWideCharPointer());
    }
    ~ScopedInstallerMarker() { ::SetEnvironmentVariableW(name, nullptr); }

    ScopedInstallerMarker(const ScopedInstallerMarker&) = delete;
    ScopedInstallerMarker& operator=(const ScopedInstallerMarker&) = delete;

private:
    static constexpr const wchar_t* name = L"QM_TEST_INSTALLER_MARKER";
};

} // namespace qelmora::update::fixtures
#endif
