#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// A framework assertion reached from outside input is a fault like a crash, but in a debug
// build it only prints a line; this logger makes the fuzzer stop and keep the input.
namespace qmtest
{
struct TrapOnAssertion final : juce::Logger
{
    ~TrapOnAssertion() override { juce::Logger::setCurrentLogger(nullptr); }

    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s\n", message.toRawUTF8());
        if (message.startsWith("JUCE Assertion failure"))
            __builtin_trap();
    }
};

struct InstallAssertionTrap
{
    InstallAssertionTrap()
    {
        static TrapOnAssertion logger;
        juce::Logger::setCurrentLogger(&logger);
    }
};

inline const InstallAssertionTrap installAssertionTrap;
} // namespace qmtest
