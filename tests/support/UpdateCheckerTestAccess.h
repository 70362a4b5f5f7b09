#pragma once

// Test-only access to the update checker: put it in a state with a given release, as a check
// would, and reach the card's parts. Also the waiting helpers of the checker's tests.

#include "client/update/UpdateCard.h"
#include "client/update/UpdateChecker.h"

#include "tests/support/MessageLoop.h"

#include <functional>

namespace qelmora::update
{

struct UpdateCheckerTestAccess
{
    static void show(UpdateChecker& checker, int state, const Release& release = {},
                     const Installer& installer = {}, double progress = 0.0,
                     juce::int64 bytesDone = 0)
    {
        checker.release = release;
        checker.installer = installer;
        checker.progress = progress;
        checker.bytesDone = bytesDone;
        checker.setState(state);
    }

    static void problem(UpdateChecker& checker, const juce::String& title, const juce::String& body)
    {
        checker.showProblem(title, body);
    }

    static void checked(UpdateChecker& checker, const Verdict& verdict,
                        const juce::String& platform, const std::optional<Version>& os)
    {
        checker.checked(verdict, platform, os);
    }

    static UpdateChecker::Overlay* card(UpdateChecker& checker) { return checker.overlay.get(); }
    static const juce::String& problemTitle(UpdateChecker& checker) { return checker.problemTitle; }
    static const juce::String& problemBody(UpdateChecker& checker) { return checker.problemBody; }
    static const juce::File& downloadedFile(UpdateChecker& checker)
    {
        return checker.downloadedFile;
    }
    static juce::int64 bytesDone(UpdateChecker& checker) { return checker.bytesDone; }
    static bool hasJob(UpdateChecker& checker) { return checker.job != nullptr; }
};

} // namespace qelmora::update

namespace qelmora::update::fixtures
{

// Runs the message loop until `done` holds or `timeoutMs` passes; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        qmtest::pumpMessages(5);
    }
    return true;
}

} // namespace qelmora::update::fixtures
