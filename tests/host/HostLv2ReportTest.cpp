// What the built LV2 tells its host of its parameters. An LV2 host learns a value only from the
// plug-in's messages (the framework's wrapper answers no request for one): every value must be
// reported after instantiation and after each restore, and nothing while nothing changes.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using qmhost::Format;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Counts, per host parameter, the values the plug-in reported (the host-side parameter is set
// from each message the plug-in sends).
class Reports : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Reports(std::vector<juce::AudioProcessorParameter*> shown)
        : params(std::move(shown)), counts(params.size())
    {
        for (auto* p : params)
            p->addListener(this);
    }
    ~Reports() override
    {
        for (auto* p : params)
            p->removeListener(this);
    }

    void clear()
    {
        for (auto& c : counts)
            c = 0;
    }
    int total() const
    {
        int n = 0;
        for (const auto& c : counts)
            n += c.load();
        return n;
    }
    std::vector<juce::String> unreported() const
    {
        std::vector<juce::String> names;
        for (size_t i = 0; i < params.size(); ++i)
            if (counts[i].load() == 0)
                names.push_back(params[i]->getName(100));
        return names;
    }

private:
    void parameterValueChanged(int index, float) override
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->getParameterIndex() == index)
                ++counts[i];
    }
    void parameterGestureChanged(int, bool) override {}

    std::vector<juce::AudioProcessorParameter*> params;
    std::vector<std::atomic<int>> counts;
};

class LV2Report : public testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = qmhost::load(Format::lv2, kRate, kBlock, error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay(kRate, kBlock);
        }
        return instance;
    }

    // Blocks as a host runs them, with time between them for the plug-in's message thread.
    static void run(juce::AudioPluginInstance& instance, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            instance.processBlock(buffer, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs until every parameter was reported, for at most two seconds.
    static void runUntilAllReported(juce::AudioPluginInstance& instance, const Reports& reports)
    {
        for (int b = 0; b < 400 && !reports.unreported().empty(); ++b)
            run(instance, 1);
    }

    static std::string joined(const std::vector<juce::String>& names)
    {
        juce::StringArray all;
        for (const auto& n : names)
            all.add(n);
        return all.joinIntoString(", ").toStdString();
    }
};

TEST_F(LV2Report, EveryValueAfterInstantiationThenNothingWhileNothingChanges)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    Reports reports(qmhost::visibleParameters(*instance));
    runUntilAllReported(*instance, reports);
    EXPECT_TRUE(reports.unreported().empty()) << "never reported: " << joined(reports.unreported());

    // Bypass toggled by the host's "enabled" port is not echoed as a parameter change.
    run(*instance, 4);
    reports.clear();
    run(*instance, 40);
    instance->getBypassParameter()->setValue(1.0f);
    run(*instance, 10);
    instance->getBypassParameter()->setValue(0.0f);
    run(*instance, 10);
    EXPECT_EQ(reports.total(), 0);
}

TEST_F(LV2Report, EveryValueAfterARestoreAndTheRestoredValuesAreWhatWasSaved)
{
    auto source = load();
    ASSERT_NE(source, nullptr);
    const auto sourceParams = qmhost::visibleParameters(*source);
    // One value away from its default; the rest unchanged, which a host must be told as well.
    for (auto* p : sourceParams)
        if (p->getName(100) == "HF Gain")
            p->setValueNotifyingHost(0.8f);
    run(*source, 2);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);

    auto restored = load();
    ASSERT_NE(restored, nullptr);
    const auto restoredParams = qmhost::visibleParameters(*restored);
    Reports reports(restoredParams);
    runUntilAllReported(*restored, reports);
    run(*restored, 4);

    reports.clear();
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    runUntilAllReported(*restored, reports);
    EXPECT_TRUE(reports.unreported().empty()) << "never reported: " << joined(reports.unreported());

    ASSERT_EQ(restoredParams.size(), sourceParams.size());
    for (size_t i = 0; i < sourceParams.size(); ++i)
        EXPECT_NEAR(restoredParams[i]->getValue(), sourceParams[i]->getValue(), 1.0e-6f)
            << sourceParams[i]->getName(100);
}

} // namespace
