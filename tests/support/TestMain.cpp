#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with a live message manager on the main thread, as in a host.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
