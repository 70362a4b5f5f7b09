// A value that is not a finite number, set on a parameter of the built VST3 and LV2 binaries as
// a broken host or automation lane would: the state the plug-in then saves comes back exactly in
// a new instance, with finite values. A NaN reaches the plug-in as it is and is not taken; the
// framework's wrappers limit an infinity to 0 or 1 before the plug-in sees it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
using qmhost::Format;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

enum class Bad
{
    nan,
    plusInfinity,
    minusInfinity
};

float badValue(Bad bad)
{
    switch (bad)
    {
    case Bad::nan:
        return std::numeric_limits<float>::quiet_NaN();
    case Bad::plusInfinity:
        return std::numeric_limits<float>::infinity();
    case Bad::minusInfinity:
        return -std::numeric_limits<float>::infinity();
    }
    return 0.0f;
}

const char* badName(Bad bad)
{
    switch (bad)
    {
    case Bad::nan:
        return "NaN";
    case Bad::plusInfinity:
        return "PlusInfinity";
    case Bad::minusInfinity:
        return "MinusInfinity";
    }
    return "";
}

void runSilence(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> silence(2, kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock(silence, midi);
}

std::vector<float> valuesOf(juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : qmhost::visibleParameters(instance))
        values.push_back(p->getValue());
    return values;
}

class HostBadValue : public testing::TestWithParam<std::tuple<Format, Bad>>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = qmhost::loadPrepared(std::get<0>(GetParam()), kRate, kBlock, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Every parameter away from its default (bypass off), so that a value taken from the bad
    // one would show.
    static void setKnownValues(juce::AudioPluginInstance& instance)
    {
        for (auto* p : qmhost::visibleParameters(instance))
        {
            float v = 0.3f;
            if (p->getName(100) == "Bypass")
                v = 0.0f;
            else if (p->getNumSteps() == 2)
                v = 1.0f - std::round(p->getDefaultValue());
            p->setValueNotifyingHost(v);
        }
        runSilence(instance);
    }
};

// Each parameter alone (index), then all of them at once (index -1).
TEST_P(HostBadValue, IsNotTakenAndTheSavedStateComesBackExactly)
{
    const float bad = badValue(std::get<1>(GetParam()));
    auto probe = load();
    ASSERT_NE(probe, nullptr);
    const int count = static_cast<int>(qmhost::visibleParameters(*probe).size());
    ASSERT_GT(count, 0);
    probe.reset();

    for (int target = -1; target < count; ++target)
    {
        SCOPED_TRACE(target < 0 ? juce::String("every parameter")
                                : "parameter " + juce::String(target));
        auto source = load();
        ASSERT_NE(source, nullptr);
        setKnownValues(*source);
        juce::MemoryBlock before;
        source->getStateInformation(before);

        const auto params = qmhost::visibleParameters(*source);
        for (int i = 0; i < count; ++i)
            if (target < 0 || i == target)
                params[static_cast<size_t>(i)]->setValue(bad);
        runSilence(*source); // the host hands the value over with its next block

        juce::MemoryBlock saved;
        source->getStateInformation(saved);
        if (std::get<1>(GetParam()) == Bad::nan)
        {
            EXPECT_EQ(saved, before) << "the bad value was taken";
        }

        auto restored = load();
        ASSERT_NE(restored, nullptr);
        restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        runSilence(*restored);
        juce::MemoryBlock savedAgain;
        restored->getStateInformation(savedAgain);
        EXPECT_EQ(savedAgain.getSize(), saved.getSize());
        EXPECT_EQ(savedAgain, saved);

        const auto values = valuesOf(*restored);
        auto fresh = load();
        ASSERT_NE(fresh, nullptr);
        setKnownValues(*fresh);
        const auto expected = valuesOf(*fresh);
        ASSERT_EQ(values.size(), expected.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            EXPECT_TRUE(values[i] >= 0.0f && values[i] <= 1.0f) << "parameter " << i;
            const bool bent = static_cast<int>(i) == target || target < 0;
            if (!bent || std::get<1>(GetParam()) == Bad::nan)
            {
                EXPECT_NEAR(values[i], expected[i], 1.0e-6f) << "parameter " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostBadValue,
                         testing::Combine(testing::Values(Format::vst3, Format::lv2),
                                          testing::Values(Bad::nan, Bad::plusInfinity,
                                                          Bad::minusInfinity)),
                         [](const testing::TestParamInfo<std::tuple<Format, Bad>>& p)
                         {
                             return qmhost::formatName(std::get<0>(p.param)).toStdString() + "_" +
                                    badName(std::get<1>(p.param));
                         });

} // namespace
