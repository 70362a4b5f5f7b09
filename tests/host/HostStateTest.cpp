// The host state of the built VST3 and LV2 binaries: saved by one instance, restored into a new
// one, which then holds the same parameters and gives the same output on the same input.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cstring>
#include <random>

namespace
{
using qmhost::Format;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostState : public testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = qmhost::load(GetParam(), sampleRate, blockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay(sampleRate, blockSize);
        }
        return instance;
    }

    static void run(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        instance.processBlock(buffer, midi);
    }
};

TEST_P(HostState, ANewInstanceGetsTheSavedStateBack)
{
    auto source = load();
    ASSERT_NE(source, nullptr);
    const auto sourceParams = qmhost::visibleParameters(*source);
    ASSERT_FALSE(sourceParams.empty());

    // Values away from every default, switches included; bypass off so that the EQ is heard.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.05f, 0.95f);
    for (auto* p : sourceParams)
    {
        const bool isBypass = p->getName(100) == "Bypass";
        float v = isBypass ? 0.0f : unit(random);
        if (p->getNumSteps() == 2 && !isBypass)
            v = 1.0f - std::round(p->getDefaultValue());
        p->setValueNotifyingHost(v);
    }
    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    run(*source, silence); // the values reach the plug-in with the host's next block

    juce::MemoryBlock saved;
    source->getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 0u);

    auto restored = load();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    silence.clear();
    run(*restored, silence);

    const auto restoredParams = qmhost::visibleParameters(*restored);
    ASSERT_EQ(restoredParams.size(), sourceParams.size());
    for (size_t i = 0; i < sourceParams.size(); ++i)
    {
        EXPECT_EQ(restoredParams[i]->getName(100), sourceParams[i]->getName(100));
        EXPECT_NEAR(restoredParams[i]->getValue(), sourceParams[i]->getValue(), 1.0e-6f)
            << sourceParams[i]->getName(100);
        EXPECT_EQ(restoredParams[i]->getText(restoredParams[i]->getValue(), 100),
                  sourceParams[i]->getText(sourceParams[i]->getValue(), 100))
            << sourceParams[i]->getName(100);
    }

    // Saving the restored instance gives the same state again.
    juce::MemoryBlock savedAgain;
    restored->getStateInformation(savedAgain);
    EXPECT_EQ(savedAgain, saved);

    // Both start over and hear the same noise.
    for (auto* instance : {source.get(), restored.get()})
    {
        instance->releaseResources();
        instance->prepareToPlay(sampleRate, blockSize);
    }
    std::mt19937 noiseRandom(9);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> a(2, blockSize), b(2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                a.setSample(ch, i, noise(noiseRandom));
        b.makeCopyOf(a);
        run(*source, a);
        run(*restored, b);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(
                std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), sizeof(float) * blockSize),
                0)
                << "block " << block << ", channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostState, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });

} // namespace
