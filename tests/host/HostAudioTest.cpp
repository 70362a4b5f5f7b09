// Audio through the built VST3 and LV2 binaries: the latency a host is told, bypass as a pure
// delay by that latency, and processed sound that lines up with it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using qmhost::Format;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLatency = 16;

class PluginAudio : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = qmhost::load(GetParam(), kRate, kBlock, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->enableAllBuses();
        instance->prepareToPlay(kRate, kBlock);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    // The parameter a host bypasses with: the plug-in's own for VST3; for LV2 the host's view
    // of the "enabled" port, which the plug-in side turns into its bypass parameter every run.
    juce::AudioProcessorParameter* bypass() const { return instance->getBypassParameter(); }

    // Runs blocks of the given lengths through the instance and returns input and output of
    // both channels, each as one long line.
    void run(const std::vector<int>& lengths, std::vector<float> (&in)[2],
             std::vector<float> (&out)[2], const std::function<float(int64_t, int)>& signal)
    {
        juce::MidiBuffer midi;
        int64_t position = 0;
        for (const auto n : lengths)
        {
            juce::AudioBuffer<float> buffer(2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    buffer.setSample(ch, i, signal(position + i, ch));
                    in[ch].push_back(buffer.getSample(ch, i));
                }
            instance->processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    out[ch].push_back(buffer.getSample(ch, i));
            position += n;
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P(PluginAudio, ReportsTheLatencyOfTheEngine)
{
    ASSERT_EQ(instance->getTotalNumInputChannels(), 2);
    ASSERT_EQ(instance->getTotalNumOutputChannels(), 2);
    // A VST3 host asks at preparation; an LV2 host reads the latency port after a run.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ(instance->getLatencySamples(), kLatency);
    }

    std::vector<float> in[2], out[2];
    run({kBlock}, in, out, [](int64_t, int) { return 0.0f; });
    EXPECT_EQ(instance->getLatencySamples(), kLatency);
    run({kBlock}, in, out, [](int64_t, int) { return 0.0f; });
    EXPECT_EQ(instance->getLatencySamples(), kLatency);
}

TEST_P(PluginAudio, BypassIsADelayByExactlyTheLatency)
{
    auto* p = bypass();
    ASSERT_NE(p, nullptr);
    p->setValueNotifyingHost(1.0f);

    std::vector<float> in[2], out[2];
    // A distinct value in every sample, opposite signs in the two channels.
    run({kBlock, kBlock, 100, kBlock}, in, out, [](int64_t i, int ch)
        { return static_cast<float>((i % 997) + 1) * 1.0e-3f * (ch == 0 ? 1.0f : -1.0f); });

    for (size_t ch = 0; ch < 2; ++ch)
    {
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < out[ch].size(); ++i)
        {
            const float expected = i < kLatency ? 0.0f : in[ch][i - kLatency];
            if (out[ch][i] != expected && wrong++ == 0)
                firstWrong = i;
        }
        EXPECT_EQ(wrong, 0u) << "channel " << ch << ", first wrong sample " << firstWrong
                             << ": " << out[ch][firstWrong];
    }
}

TEST_P(PluginAudio, AProcessedImpulsePeaksAtTheLatency)
{
    std::vector<float> in[2], out[2];
    run({kBlock}, in, out, [](int64_t i, int) { return i == 0 ? 0.5f : 0.0f; });

    for (size_t ch = 0; ch < 2; ++ch)
    {
        size_t peak = 0;
        for (size_t i = 1; i < out[ch].size(); ++i)
            if (std::abs(out[ch][i]) > std::abs(out[ch][peak]))
                peak = i;
        EXPECT_EQ(peak, static_cast<size_t>(kLatency)) << "channel " << ch;
        EXPECT_GT(std::abs(out[ch][peak]), 0.1f) << "channel " << ch;
        for (size_t i = 0; i < kLatency; ++i)
            EXPECT_LT(std::abs(out[ch][i]), 1.0e-3f) << "channel " << ch << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginAudio, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });

} // namespace
