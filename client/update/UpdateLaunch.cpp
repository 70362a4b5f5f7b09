#include "client/update/UpdateLaunch.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace qelmora::update
{
namespace
{

constexpr int launchWaitMs = 2000;

#if JUCE_LINUX || JUCE_BSD
juce::File findOnPath(const juce::String& program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    for (const auto& folder : juce::StringArray::fromTokens(juce::CharPointer_UTF8(path), ":", ""))
    {
        if (!juce::File::isAbsolutePath(folder))
            continue;
        const auto candidate = juce::File(folder).getChildFile(program);
        if (candidate.existsAsFile() &&
            ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
#endif

#if JUCE_WINDOWS
// A command line that the C runtime splits back into exactly these arguments. The framework's
// own joining leaves an argument that ends in a quote or a backslash unterminated.
juce::String windowsCommandLine(const juce::StringArray& arguments)
{
    juce::String line;
    for (const auto& argument : arguments)
    {
        if (line.isNotEmpty())
            line << ' ';
        if (argument.isNotEmpty() && !argument.containsAnyOf(" \t\n\v\""))
        {
            line << argument;
            continue;
        }
        line << '"';
        int backslashes = 0;
        for (auto p = argument.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == '\\')
            {
                ++backslashes;
                continue;
            }
            line << juce::String::repeatedString("\\",
                                                 c == '"' ? backslashes * 2 + 1 : backslashes);
            line << juce::String::charToString(c);
            backslashes = 0;
        }
        line << juce::String::repeatedString("\\", backslashes * 2) << '"';
    }
    return line;
}
#endif

} // namespace

juce::String launchInstaller(const juce::File& file)
{
#if JUCE_MAC
    const juce::StringArray arguments{"/usr/bin/open", "-b", "com.apple.installer",
                                      file.getFullPathName()};
    if (!file.existsAsFile() || !core_detail::startProgram(arguments, launchWaitMs))
        return "macOS would not open the installer";
    return {};
#elif JUCE_WINDOWS
    // The system starts the setup program itself, so an installer that asks for elevation
    // gets its prompt; nothing is passed on a command line.
    if (!file.existsAsFile() || !file.startAsProcess())
        return "Windows would not start the installer";
    return {};
#else
    // There is no system installer here: show the verified file in the file manager.
    const auto opener = findOnPath("xdg-open");
    if (!file.existsAsFile() || opener == juce::File() ||
        !core_detail::startProgram(
            {opener.getFullPathName(), file.getParentDirectory().getFullPathName()}, launchWaitMs))
        return "Linux would not open the installer's folder";
    return {};
#endif
}

bool openInBrowser(const juce::String& url, std::unique_ptr<juce::ChildProcess>& opener)
{
#if JUCE_LINUX || JUCE_BSD
    // An opener that has ended is reaped here rather than left behind.
    if (opener != nullptr)
        opener->isRunning();
    const auto program = findOnPath("xdg-open");
    if (program == juce::File())
        return false;
    auto started = std::make_unique<juce::ChildProcess>();
    if (!started->start(juce::StringArray{program.getFullPathName(), url}, 0))
        return false;
    opener = std::move(started);
    return true;
#else
    juce::ignoreUnused(opener);
    return juce::URL::createWithoutParsing(url).launchInDefaultBrowser();
#endif
}

namespace core_detail
{

bool startProgram(const juce::StringArray& arguments, int waitMs)
{
    if (arguments.isEmpty() || !juce::File::isAbsolutePath(arguments[0]) ||
        !juce::File(arguments[0]).existsAsFile())
        return false;

    juce::ChildProcess child;
#if JUCE_WINDOWS
    if (!child.start(windowsCommandLine(arguments), 0))
        return false;
#else
    if (!child.start(arguments, 0))
        return false;
#endif
    if (!child.waitForProcessToFinish(waitMs))
        return true;
    return child.getExitCode() == 0;
}

} // namespace core_detail

} // namespace qelmora::update
