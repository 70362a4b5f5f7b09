// One fixed signal through the built VST3 at settings that boost every band, so that builds for
// different systems can be compared sample for sample. With QM_WRITE_SOUND set, the output is
// written to that file; with QM_COMPARE_SOUND set, it must equal the file's samples exactly.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 64;

std::vector<float> renderFixedSignal(juce::AudioPluginInstance& instance)
{
    // Every band boosted, both bells, the filters in, a hot input: every path of the engine.
    const std::pair<const char*, float> settings[] = {
        {"HF Gain", 0.8f},         {"HF Frequency", 0.6f},
        {"HF Bell", 1.0f},         {"HMF Gain", 0.85f},
        {"HMF Frequency", 0.5f},   {"HMF Q", 0.3f},
        {"LMF Gain", 0.9f},        {"LMF Frequency", 0.4f},
        {"LMF Q", 0.7f},           {"LF Gain", 0.8f},
        {"LF Frequency", 0.5f},    {"LF Bell", 1.0f},
        {"Filters In", 1.0f},      {"High-Pass Filter", 0.3f},
        {"Low-Pass Filter", 0.7f}, {"Input", 0.8f},
        {"Output", 0.6f}};
    size_t applied = 0;
    for (auto* p : qmhost::visibleParameters(instance))
        for (const auto& [name, value] : settings)
            if (p->getName(100) == name)
            {
                p->setValueNotifyingHost(value);
                ++applied;
            }
    EXPECT_EQ(applied, std::size(settings));

    std::vector<float> out;
    juce::MidiBuffer midi;
    juce::Random random(20261231);
    int64_t position = 0;
    for (int k = 0; k < kBlocks; ++k)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int i = 0; i < kBlock; ++i, ++position)
        {
            const auto t = static_cast<double>(position) / kRate;
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            buffer.setSample(
                0, i,
                static_cast<float>(0.4 *
                                   std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)) +
                    0.1f * noise);
            buffer.setSample(
                1, i,
                static_cast<float>(0.3 *
                                   std::sin(2.0 * juce::MathConstants<double>::pi * 3100.0 * t)) -
                    0.1f * noise);
        }
        instance.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert(out.end(), buffer.getReadPointer(ch), buffer.getReadPointer(ch) + kBlock);
    }
    return out;
}

TEST(SameSound, FixedSignalThroughTheVst3)
{
    juce::String error;
    auto instance = qmhost::load(qmhost::Format::vst3, kRate, kBlock, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(kRate, kBlock);
    const auto out = renderFixedSignal(*instance);
    instance->releaseResources();

    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));

    if (const char* path = std::getenv("QM_WRITE_SOUND"))
    {
        juce::File file(juce::String::fromUTF8(path));
        file.deleteFile();
        ASSERT_TRUE(file.replaceWithData(out.data(), out.size() * sizeof(float)));
    }
    // Empty when the script has no Linux rendering to compare with.
    if (const char* path = std::getenv("QM_COMPARE_SOUND"); path != nullptr && *path != '\0')
    {
        juce::MemoryBlock expected;
        ASSERT_TRUE(juce::File(juce::String::fromUTF8(path)).loadFileAsData(expected)) << path;
        ASSERT_EQ(expected.getSize(), out.size() * sizeof(float));
        const auto* reference = static_cast<const float*>(expected.getData());
        size_t differing = 0;
        float worst = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != reference[i])
            {
                ++differing;
                worst = std::max(worst, std::abs(out[i] - reference[i]));
            }
        EXPECT_EQ(differing, 0u) << "largest difference " << worst;
    }
}

} // namespace
