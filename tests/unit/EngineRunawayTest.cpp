#include "units/ombrix/BrovaEngine.h"
#include "units/ombrix/OmbrixPort.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The engine alone or the whole port, driven the same way.
struct Subject
{
    const char* name;
    bool port;
};

class Runner
{
public:
    Runner(bool wholePort, double rate) : usePort(wholePort)
    {
        std::array<float, ombrix::kNumParams> values{};
        values.fill(0.5f);
        values[ombrix::kHfBell] = values[ombrix::kLfBell] = values[ombrix::kFilters] = 0.0f;
        port.apply(values.data());
        port.prepare(rate, 4096);
        engine.settings().sampleRate = rate;
        engine.reset();
    }

    void process(float* left, float* right, int n)
    {
        if (usePort)
            port.process(left, right, n);
        else
            engine.processBlock(left, right, left, right, n);
    }

    const brova::Engine& eq() const { return usePort ? port.engine() : engine; }

private:
    bool usePort;
    ombrix::OmbrixPort port;
    brova::Engine engine;
};

const Subject kSubjects[] = {{"Engine", false}, {"Port", true}};

bool subnormal(double x)
{
    return x != 0.0 && std::abs(x) < DBL_MIN;
}

// Restores the thread's denormal mode however the test ends.
struct DenormalsKept
{
    explicit DenormalsKept(bool disabled)
        : before(juce::FloatVectorOperations::areDenormalsDisabled())
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport(disabled);
    }
    ~DenormalsKept() { juce::FloatVectorOperations::disableDenormalisedNumberSupport(before); }
    bool before;
};

class Denormals : public testing::TestWithParam<Subject>
{
};

// A probe thread runs the port without the processor's guard. After an impulse and silence the
// line stage decays through the subnormal range; unflushed it sticks there (near -1.5e-320) and
// every later sample pays for it.
TEST_P(Denormals, AreFlushedWhileProcessingAndTheCallersModeIsKept)
{
    const DenormalsKept keep(false);
    ASSERT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled());

    Runner runner(GetParam().port, 22050.0);
    std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
    left[0] = right[0] = 1.0f;
    runner.process(left.data(), right.data(), 4096);
    // The line stage falls by about 3.6e-4 nepers a sample at this rate: 2 million samples take
    // it from 1 below the smallest normal double.
    for (int block = 0; block < 640; ++block)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        runner.process(left.data(), right.data(), 4096);
    }

    EXPECT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled()) << "the caller's mode";
    const auto& eq = runner.eq();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(eq.lineStage(ch).prevOut, 0.0) << "channel " << ch;
        EXPECT_FALSE(subnormal(eq.lineStage(ch).negPrevIn));
        for (int r = 0; r < brova::Engine::kNumRecords; ++r)
        {
            EXPECT_FALSE(subnormal(eq.record(ch, r).ic1)) << "record " << r;
            EXPECT_FALSE(subnormal(eq.record(ch, r).ic2)) << "record " << r;
        }
    }
}

TEST_P(Denormals, ACallerThatFlushesKeepsFlushing)
{
    const DenormalsKept keep(true);
    Runner runner(GetParam().port, 48000.0);
    auto left = qmtest::noise(512, 0.5f, 3), right = left;
    runner.process(left.data(), right.data(), 512);
    EXPECT_TRUE(juce::FloatVectorOperations::areDenormalsDisabled());
}

INSTANTIATE_TEST_SUITE_P(Ombrix, Denormals, testing::ValuesIn(kSubjects),
                         [](const testing::TestParamInfo<Subject>& param)
                         { return std::string(param.param.name); });

struct AbsurdCase
{
    Subject subject;
    float sample;
    const char* name;
};

class AbsurdSample : public testing::TestWithParam<AbsurdCase>
{
};

// One absurd sample spoils at most the rest of its block: from the next block on the output is
// the signal's again, not the line stage's slow tail of a huge value.
TEST_P(AbsurdSample, DoesNotKeepTheOutputEnormous)
{
    const AbsurdCase& c = GetParam();
    Runner runner(c.subject.port, 48000.0);
    auto left = qmtest::noise(512, 0.5f, 8), right = qmtest::noise(512, 0.5f, 9);
    left[100] = c.sample;
    runner.process(left.data(), right.data(), 512);

    for (int block = 0; block < 20; ++block)
    {
        auto l = qmtest::noise(512, 0.5f, static_cast<std::uint32_t>(10 + block));
        auto r = qmtest::noise(512, 0.5f, static_cast<std::uint32_t>(40 + block));
        runner.process(l.data(), r.data(), 512);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_LT(std::abs(l[i]), 10.0f) << "block " << block << " sample " << i;
            ASSERT_LT(std::abs(r[i]), 10.0f) << "block " << block << " sample " << i;
        }
    }
}

std::vector<AbsurdCase> absurdCases()
{
    std::vector<AbsurdCase> cases;
    for (const auto& s : kSubjects)
    {
        cases.push_back({s, 1e30f, "Huge"});
        cases.push_back({s, -1e30f, "HugeNegative"});
        cases.push_back({s, FLT_MAX, "LargestFloat"});
        cases.push_back({s, 1e12f, "FarOverFullScale"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ombrix, AbsurdSample, testing::ValuesIn(absurdCases()),
                         [](const testing::TestParamInfo<AbsurdCase>& param) {
                             return std::string(param.param.subject.name) + "_" + param.param.name;
                         });

// The bound is far above anything a hot mix reaches: +40 dB over full scale into a +24 dB input
// with every band boosted, and out at +24 dB, is processed as the formulas say, with no restart.
TEST(AbsurdSample, AHotButRealSignalIsNotMistakenForOne)
{
    brova::Settings settings;
    settings.inputDb = 24;
    settings.outputDb = 24;
    settings.lfGainDb = settings.lmfGainDb = settings.hmfGainDb = settings.hfGainDb = 20;
    settings.lfBell = 1;
    brova::Engine engine;
    engine.settings() = settings;
    engine.reset();
    qmtest::EngineOracle oracle;
    oracle.settings = settings;

    auto left = qmtest::noise(20000, 100.0f, 5), right = qmtest::noise(20000, 100.0f, 6);
    auto ol = left, orr = right;
    for (int start = 0; start < 20000; start += 500)
    {
        engine.processBlock(left.data() + start, right.data() + start, left.data() + start,
                            right.data() + start, 500);
        oracle.processBlock(ol.data() + start, orr.data() + start, ol.data() + start,
                            orr.data() + start, 500);
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(left[i], ol[i], 1e-6 * std::abs(ol[i]) + 1e-9) << i;
        ASSERT_NEAR(right[i], orr[i], 1e-6 * std::abs(orr[i]) + 1e-9) << i;
    }
}

} // namespace
