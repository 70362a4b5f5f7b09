// The built binaries at every sample rate from 1 Hz up, with every control at an end of its
// range: finite, bounded output, and no framework assertion from the plug-in (a debug binary
// logs them to the standard error stream).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <random>
#include <string>
#include <tuple>

namespace
{
using qmhost::Format;

constexpr int kBlock = 512;
constexpr int kBlocks = 16; // noise for half of them, then silence

enum class Ends
{
    top,
    bottomFiltersIn
};

using RateCase = std::tuple<Format, double, Ends>;

class HostRates : public testing::TestWithParam<RateCase>
{
};

TEST_P(HostRates, OutputStaysFiniteAndBounded)
{
    const auto [format, rate, ends] = GetParam();
    qmhost::CapturedErrors errors;
    float peak = 0.0f;
    {
        juce::String error;
        auto instance = qmhost::loadPrepared(format, rate, kBlock, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* p : qmhost::visibleParameters(*instance))
        {
            const auto name = p->getName(100);
            float v = ends == Ends::top ? 1.0f : 0.0f;
            if (name == "Bypass")
                v = 0.0f;
            else if (name == "Filters In")
                v = 1.0f;
            p->setValueNotifyingHost(v);
        }

        std::mt19937 random(4);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < kBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample(ch, i, b < kBlocks / 2 ? noise(random) : 0.0f);
            instance->processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                {
                    const float y = buffer.getSample(ch, i);
                    ASSERT_TRUE(std::isfinite(y)) << "block " << b << ", channel " << ch;
                    peak = std::max(peak, std::abs(y));
                }
        }
        instance->releaseResources();
    }
    // +20 dB in each of four bands and +24 dB out bound the gain well below 1e5.
    EXPECT_LT(peak, 1e5f);
    const auto logged = errors.text();
    EXPECT_EQ(logged.find("Assertion"), std::string::npos) << logged;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRates,
                         testing::Combine(testing::Values(Format::vst3, Format::lv2),
                                          testing::Values(1.0, 2.0, 3.0, 10.0, 100.0, 1000.0,
                                                          8000.0, 22050.0, 48000.0, 192000.0),
                                          testing::Values(Ends::top, Ends::bottomFiltersIn)),
                         [](const testing::TestParamInfo<RateCase>& p)
                         {
                             return qmhost::formatName(std::get<0>(p.param)).toStdString() + "_" +
                                    std::to_string(static_cast<int>(std::get<1>(p.param))) +
                                    (std::get<2>(p.param) == Ends::top ? "_Top"
                                                                       : "_BottomFiltersIn");
                         });

} // namespace
