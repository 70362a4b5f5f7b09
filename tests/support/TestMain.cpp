#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/X11Atoms.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace
{
// A framework assertion means a test drove the framework somewhere it says is wrong; in the
// debug builds it would otherwise only print a line.
struct FailOnAssertion final : juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s\n", message.toRawUTF8());
        if (message.startsWith("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
} // namespace

// Every test runs with a live message manager on the main thread, as in a host.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // QM_TEST_LOCALE runs the tests in that locale, as in a host that takes the user's.
    if (const char* locale = std::getenv("QM_TEST_LOCALE"))
        if (std::setlocale(LC_ALL, locale) == nullptr)
        {
            std::fprintf(stderr, "QM_TEST_LOCALE: no locale '%s' here\n", locale);
            return 1;
        }
    FailOnAssertion logger;
    juce::Logger::setCurrentLogger(&logger);
    qmtest::makeWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::Logger::setCurrentLogger(nullptr);
    qmtest::releaseWindowManagerAtoms();
    return result;
}
