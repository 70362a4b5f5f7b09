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
    // bypassCall(k) says whether block k goes to processBlockBypassed.
    void run(const std::vector<int>& lengths, std::vector<float> (&in)[2],
             std::vector<float> (&out)[2], const std::function<float(int64_t, int)>& signal,
             const std::function<bool(size_t)>& bypassCall = {})
    {
        juce::MidiBuffer midi;
        int64_t position = in[0].size();
        for (size_t k = 0; k < lengths.size(); ++k)
        {
            const auto n = lengths[k];
            juce::AudioBuffer<float> buffer(2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    buffer.setSample(ch, i, signal(position + i, ch));
                    in[ch].push_back(buffer.getSample(ch, i));
                }
            if (bypassCall && bypassCall(k))
                instance->processBlockBypassed(buffer, midi);
            else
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
    run({kBlock, kBlock, 100, kBlock}, in, out,
        [](int64_t i, int ch)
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
        EXPECT_EQ(wrong, 0u) << "channel " << ch << ", first wrong sample " << firstWrong << ": "
                             << out[ch][firstWrong];
    }
}

// From sample `from` on, the output is the input exactly one latency earlier.
void expectDelayedFrom(const std::vector<float> (&in)[2], const std::vector<float> (&out)[2],
                       size_t from)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = from; i < out[ch].size(); ++i)
            if (out[ch][i] != in[ch][i - kLatency] && wrong++ == 0)
                firstWrong = i;
        EXPECT_EQ(wrong, 0u) << "channel " << ch << ", first wrong sample " << firstWrong;
    }
}

float distinct(int64_t i, int ch)
{
    return static_cast<float>((i % 997) + 1) * 1.0e-3f * (ch == 0 ? 1.0f : -1.0f);
}

// Processing, then the bypass parameter switched on between blocks: the first bypassed sample
// is the input of one latency before, taken from the last processed block.
TEST_P(PluginAudio, BypassSwitchedOnMidStreamNeitherDropsNorRepeats)
{
    std::vector<float> in[2], out[2];
    run({kBlock, 300}, in, out, distinct);
    const auto switched = in[0].size();
    bypass()->setValueNotifyingHost(1.0f);
    run({kBlock, 77, kBlock}, in, out, distinct);
    expectDelayedFrom(in, out, switched);
}

// A VST3 host that bypasses by calling processBlockBypassed gets the same dry path.
TEST(Vst3HostBypass, ProcessBlockBypassedIsTheSameDelay)
{
    juce::String error;
    auto instance = qmhost::load(Format::vst3, kRate, kBlock, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(kRate, kBlock);

    std::vector<float> in[2], out[2];
    juce::MidiBuffer midi;
    for (int k = 0; k < 5; ++k)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
            {
                buffer.setSample(ch, i, distinct(k * kBlock + i, ch));
                in[ch].push_back(buffer.getSample(ch, i));
            }
        if (k < 2)
            instance->processBlock(buffer, midi);
        else
            instance->processBlockBypassed(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                out[ch].push_back(buffer.getSample(ch, i));
    }
    expectDelayedFrom(in, out, 2 * kBlock);
    instance->releaseResources();
}

// A VST3 host sees a program list only when there is more than one program; an LV2 host lists
// the factory program as a preset.
TEST_P(PluginAudio, EveryProgramHasAName)
{
    if (GetParam() == Format::lv2)
    {
        ASSERT_GE(instance->getNumPrograms(), 1);
    }
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_TRUE(instance->getProgramName(i).isNotEmpty()) << "program " << i;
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
