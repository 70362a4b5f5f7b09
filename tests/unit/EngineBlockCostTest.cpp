// What the engine saves per block must not change what it computes: coefficients kept from the
// last block and the unit layer's output stage run inside the engine's pass give, bit for bit,
// what recomputing everything and running the framework's filters afterwards gives.

#include "units/ombrix/BrovaEngine.h"
#include "units/ombrix/OmbrixPort.h"
#include "units/ombrix/OmbrixTable.h"

#include "tests/support/EngineSettings.h"
#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Change
{
    const char* name;
    void (*apply)(brova::Settings&, int block);
};

// Each setting moved on its own between blocks, so a setting whose change the engine missed
// would keep stale coefficients.
const Change kChanges[] = {
    {"SampleRate", [](brova::Settings& s, int b) { s.sampleRate = b % 2 ? 44100.0 : 48000.0; }},
    {"Input", [](brova::Settings& s, int b) { s.inputDb = b; }},
    {"Output", [](brova::Settings& s, int b) { s.outputDb = -b; }},
    {"HfFreq", [](brova::Settings& s, int b) { s.hfKHz = 2.0 + b; }},
    {"HfGain", [](brova::Settings& s, int b) { s.hfGainDb = b - 5.0; }},
    {"HmfFreq", [](brova::Settings& s, int b) { s.hmfHz = 700.0 + 300.0 * b; }},
    {"HmfQ", [](brova::Settings& s, int b) { s.hmfQ = 0.1 * b; }},
    {"HmfGain", [](brova::Settings& s, int b) { s.hmfGainDb = 2.0 * b - 9.0; }},
    {"HpfFreq", [](brova::Settings& s, int b) { s.hpfHz = 20.0 + 30.0 * b; }},
    {"LfFreq", [](brova::Settings& s, int b) { s.lfHz = 40.0 + 40.0 * b; }},
    {"LfGain", [](brova::Settings& s, int b) { s.lfGainDb = 8.0 - 2.0 * b; }},
    {"LmfFreq", [](brova::Settings& s, int b) { s.lmfHz = 250.0 + 200.0 * b; }},
    {"LmfQ", [](brova::Settings& s, int b) { s.lmfQ = 1.0 - 0.1 * b; }},
    {"LmfGain", [](brova::Settings& s, int b) { s.lmfGainDb = 3.0 * b - 12.0; }},
    {"LpfFreq", [](brova::Settings& s, int b) { s.lpfHz = 18000.0 - 1500.0 * b; }},
    {"Switches",
     [](brova::Settings& s, int b)
     {
         s.lfBell = b & 1;
         s.hfBell = (b >> 1) & 1;
     }},
};

class EngineCoefficients : public testing::TestWithParam<Change>
{
};

TEST_P(EngineCoefficients, KeptCoefficientsFollowEveryChangedSetting)
{
    brova::Engine kept, recomputed;
    for (auto* e : {&kept, &recomputed})
    {
        e->settings() = qmtest::kOracleSettings[1].made();
        e->settings().lfBell = e->settings().hfBell = 1;
        e->reset();
    }
    auto left = qmtest::noise(300, 0.5f, 3), right = qmtest::noise(300, 0.5f, 4);
    auto l2 = left, r2 = right;
    for (int block = 0; block < 10; ++block)
    {
        // Twice the same settings, then a change.
        GetParam().apply(kept.settings(), block / 2);
        GetParam().apply(recomputed.settings(), block / 2);
        recomputed.updateCoeffs();
        kept.processBlock(left.data(), right.data(), left.data(), right.data(), 300);
        recomputed.processBlock(l2.data(), r2.data(), l2.data(), r2.data(), 300);
        ASSERT_TRUE(sameBits(left, l2)) << "block " << block;
        ASSERT_TRUE(sameBits(right, r2)) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineCoefficients, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& param)
                         { return std::string(param.param.name); });

class PortOutputStage : public testing::TestWithParam<bool>
{
};

// The port runs the layer's gains and coupling filters inside the engine's pass, on both
// kernels; the framework layer after the engine alone is the reference.
TEST_P(PortOutputStage, MatchesTheEngineThenTheUnitLayerBitForBit)
{
    const bool portable = GetParam();
    if (!portable && !brova::Engine::fastPathSupported())
        GTEST_SKIP() << "this processor has no FMA and AVX2";

    std::array<float, ombrix::kNumParams> values{};
    values.fill(0.6f);
    values[ombrix::kFilters] = 1.0f;
    ombrix::OmbrixPort port;
    port.engine().setPortableOnly(portable);
    port.apply(values.data());
    port.prepare(44100.0, 512);

    brova::Engine engine;
    engine.setPortableOnly(portable);
    engine.settings() = port.engine().settings();
    engine.reset();
    qelmora::hw::UnitLayer layer(qelmora::unit::tables::Ombrix::table);
    layer.prepare(44100.0);

    // Loud, odd-sized and single-frame blocks, a pause in between, a stop, and a DC step the
    // coupling filters must take away.
    auto left = qmtest::noise(20000, 0.9f, 21), right = qmtest::noise(20000, 0.9f, 22);
    for (size_t i = 15000; i < left.size(); ++i)
        left[i] = right[i] = 0.25f;
    auto l2 = left, r2 = right;
    size_t start = 0;
    for (int n : {1, 1, 7, 64, 333, 0, 512, 1, 4096, 2000})
    {
        port.process(left.data() + start, right.data() + start, n);
        engine.processBlock(l2.data() + start, r2.data() + start, l2.data() + start,
                            r2.data() + start, n);
        layer.process(l2.data() + start, r2.data() + start, n);
        start += static_cast<size_t>(n);
    }
    port.stop();
    layer.reset();
    for (; start < left.size(); start += 480)
    {
        const int n = static_cast<int>(std::min<size_t>(480, left.size() - start));
        port.process(left.data() + start, right.data() + start, n);
        engine.processBlock(l2.data() + start, r2.data() + start, l2.data() + start,
                            r2.data() + start, n);
        layer.process(l2.data() + start, r2.data() + start, n);
    }
    EXPECT_TRUE(sameBits(left, l2));
    EXPECT_TRUE(sameBits(right, r2));
    EXPECT_LT(std::abs(left.back()), 0.005f) << "the coupling high-pass takes the DC away";
}

INSTANTIATE_TEST_SUITE_P(Ombrix, PortOutputStage, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param)
                         { return std::string(param.param ? "Portable" : "Fast"); });

} // namespace

namespace
{

// The port skips values identical to the last block's; switching reference mode must still map
// the same values anew.
TEST(PortApply, TheSameValuesAfterAReferenceSwitchAreMappedAgain)
{
    std::array<float, ombrix::kNumParams> values{};
    values.fill(1.0f);
    ombrix::OmbrixPort port;
    port.apply(values.data());
    EXPECT_NEAR(port.engine().settings().hfKHz, 15.84272, 1e-5);
    port.setReference(true);
    port.apply(values.data());
    EXPECT_EQ(port.engine().settings().hfKHz, 16.0);
    port.setReference(false);
    port.apply(values.data());
    EXPECT_NEAR(port.engine().settings().hfKHz, 15.84272, 1e-5);
}

} // namespace
