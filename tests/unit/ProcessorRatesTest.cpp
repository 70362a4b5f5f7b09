// The whole processor of this unit at every sample rate from 1 Hz up, with every control at an
// end of its range: every filter keeps a valid design (no framework assertion, which the debug
// builds count as a failure) and the output stays finite and bounded.

#include "tests/support/EngineSignals.h"
#include "tests/unit/StateFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

namespace
{
using statetest::Processor;

struct Extreme
{
    const char* name;
    std::function<float(const juce::String& id, float current)> value; // normalised
};

bool isSwitch(const juce::String& id)
{
    return id == "hfBell" || id == "lfBell" || id == "filters";
}

const Extreme kExtremes[] = {
    {"EveryControlAtItsTop", [](const juce::String&, float) { return 1.0f; }},
    {"TopShelves", [](const juce::String& id, float) { return id.endsWith("Bell") ? 0.0f : 1.0f; }},
    {"EveryControlAtItsBottomFiltersIn",
     [](const juce::String& id, float) { return id == "filters" ? 1.0f : 0.0f; }},
    {"BottomFrequenciesBoosted",
     [](const juce::String& id, float)
     {
         if (id.endsWith("Gain") || id == "output" || id == "filters")
             return 1.0f;
         return isSwitch(id) ? 1.0f : 0.0f;
     }},
};

using RateCase = std::tuple<double, Extreme>;

class ProcessorRates : public testing::TestWithParam<RateCase>
{
};

TEST_P(ProcessorRates, OutputStaysFiniteAndBounded)
{
    const double rate = std::get<0>(GetParam());
    constexpr int kBlock = 512;
    constexpr int kBlocks = 32; // loud noise for half of them, then silence
    auto p = statetest::makeProcessor();
    for (auto* prm : p->unitParameters())
        prm->setValueNotifyingHost(
            std::get<1>(GetParam()).value(prm->getParameterID(), prm->getValue()));
    p->prepareToPlay(rate, kBlock);

    const auto left = qmtest::noise(kBlock * kBlocks / 2, 1.0f, 21);
    const auto right = qmtest::noise(kBlock * kBlocks / 2, 1.0f, 22);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < kBlocks; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const auto at = static_cast<size_t>(b * kBlock + i);
            const bool loud = at < left.size();
            buffer.setSample(0, i, loud ? left[at] : 0.0f);
            buffer.setSample(1, i, loud ? right[at] : 0.0f);
        }
        p->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
            {
                const float y = buffer.getSample(ch, i);
                ASSERT_TRUE(std::isfinite(y)) << "block " << b << ", channel " << ch << ", " << i;
                peak = std::max(peak, std::abs(y));
            }
    }
    // +20 dB in each of four bands and +24 dB out bound the gain well below 1e5.
    EXPECT_LT(peak, 1e5f);
}

INSTANTIATE_TEST_SUITE_P(Ombrix, ProcessorRates,
                         testing::Combine(testing::Values(1.0, 2.0, 3.0, 10.0, 100.0, 1000.0,
                                                          8000.0, 22050.0, 44100.0, 48000.0,
                                                          96000.0, 192000.0),
                                          testing::ValuesIn(kExtremes)),
                         [](const testing::TestParamInfo<RateCase>& param)
                         {
                             return std::string(std::get<1>(param.param).name) + "_" +
                                    std::to_string(static_cast<int>(std::get<0>(param.param)));
                         });

} // namespace
