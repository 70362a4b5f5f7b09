/*
 * Holds the engine to a plain transcription of its formulas, and its fast and portable paths to
 * each other. The first two suites render the same noise through engine and transcription in equal
 * blocks and allow a small relative error; the last one demands identical bits from the two paths,
 * outputs and filter memories alike. Cases that need the fast path skip themselves on a processor
 * without FMA and AVX2. The path is chosen before the settings go in and the engine is reset.
 */
#include "units/ombrix/BrovaEngine.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSettings.h"
#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Setting = qmtest::NamedSettings;
const auto& kSettings = qmtest::kOracleSettings;

enum class Path
{
    portable,
    fast
};

struct OracleCase
{
    Setting setting;
    int blockSize;
    Path path;
};

// GoogleTest prints a failing parameter through this operator; the path is left to the suffix of
// the test name.
std::ostream& operator<<(std::ostream& os, const OracleCase& c)
{
    return os << c.setting.name << "/" << c.blockSize;
}

std::vector<OracleCase> oracleCases()
{
    std::vector<OracleCase> cases;
    // Ten cases for each setting. None of the sizes above 1 divides the 9000 samples of the test,
    // so those runs end on a short block: 333 goes in 27 times and leaves 9, and 4096 goes in
    // twice and leaves 808.
    for (const auto& s : kSettings)
        for (int blockSize : {1, 7, 64, 333, 4096})
            for (Path path : {Path::portable, Path::fast})
                cases.push_back({s, blockSize, path});
    return cases;
}

struct Outputs
{
    std::vector<float> left, right;
};

// Works for the engine and the transcription alike, as both offer the same processBlock. The right
// input must be at least as long as the left, whose length alone sets the number of blocks.
template <class Processor>
Outputs runBlocks(Processor& p, const std::vector<float>& left, const std::vector<float>& right,
                  int blockSize)
{
    // The outputs start as copies of the inputs and are processed in place, so the caller's noise
    // stays intact for the second processor.
    Outputs out{left, right};
    for (size_t start = 0; start < left.size(); start += static_cast<size_t>(blockSize))
    {
        const int n =
            static_cast<int>(std::min(left.size() - start, static_cast<size_t>(blockSize)));
        p.processBlock(out.left.data() + start, out.right.data() + start, out.left.data() + start,
                       out.right.data() + start, n);
    }
    return out;
}

// The engine on one path and the plain transcription, each fed the same noise in blocks.
struct Rendered
{
    Outputs want, got;
};

// Builds a new engine and a new transcription on each call, so no memories pass from one case to
// the next. The results are listed in the order of Rendered's members: the transcription is what
// is wanted, the engine what is got.
Rendered renderBoth(const brova::Settings& settings, Path path, int length, int blockSize,
                    std::uint32_t leftSeed, std::uint32_t rightSeed)
{
    brova::Engine engine;
    engine.setPortableOnly(path == Path::portable);
    engine.settings() = settings;
    engine.reset();
    qmtest::EngineOracle oracle;
    oracle.settings = settings;
    const auto left = qmtest::noise(length, 0.7f, leftSeed);
    const auto right = qmtest::noise(length, 0.7f, rightSeed);
    return {runBlocks(oracle, left, right, blockSize), runBlocks(engine, left, right, blockSize)};
}

class EngineOracle : public testing::TestWithParam<OracleCase>
{
};

TEST_P(EngineOracle, FollowsThePlainTranscriptionOnNoise)
{
    const OracleCase& c = GetParam();
    if (c.path == Path::fast && !brova::Engine::fastPathSupported())
        GTEST_SKIP() << "this processor has no FMA and AVX2";

    brova::Settings settings;
    c.setting.set(settings);
    // The channels get different seeds, so swapped or mixed channels would show up as mismatches.
    const auto [want, got] = renderBoth(settings, c.path, 9000, c.blockSize, 1234, 5678);

    // The limit is tested once per sample, not per channel, so a run that is wrong on both
    // channels can report six mismatches before it stops.
    int reported = 0;
    for (size_t i = 0; i < want.left.size() && reported < 5; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float o = ch == 0 ? want.left[i] : want.right[i];
            const float e = ch == 0 ? got.left[i] : got.right[i];
            // Written as a negated <= so that a NaN, which fails every comparison, counts as a
            // mismatch. The bound is relative with a small floor for samples near zero: an
            // expected 0.5 allows an error of 5.01e-7.
            if (!(std::abs(e - o) <= 1e-6 * std::abs(o) + 1e-9))
            {
                ADD_FAILURE() << "sample " << i << " channel " << ch << ": engine " << e
                              << ", transcription " << o;
                ++reported;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineOracle, testing::ValuesIn(oracleCases()),
                         [](const testing::TestParamInfo<OracleCase>& param)
                         {
                             return std::string(param.param.setting.name) + "_" +
                                    std::to_string(param.param.blockSize) +
                                    (param.param.path == Path::fast ? "_Fast" : "_Portable");
                         });

struct SwitchCase
{
    int filtersIn, lfBell, hfBell;
    Path path;
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c)
{
    return os << c.filtersIn << c.lfBell << c.hfBell;
}

std::vector<SwitchCase> switchCases()
{
    std::vector<SwitchCase> cases;
    // Counts through the three switches as binary digits, filtersIn highest: bits = 5 gives
    // filtersIn 1, lfBell 0, hfBell 1. With two paths each this makes 16 cases.
    for (int bits = 0; bits < 8; ++bits)
        for (Path path : {Path::portable, Path::fast})
            cases.push_back({(bits >> 2) & 1, (bits >> 1) & 1, bits & 1, path});
    return cases;
}

class EngineSwitches : public testing::TestWithParam<SwitchCase>
{
};

// Each combination of the three switches runs its own specialised pass: every one must pick the
// records the switches select, with the shelves' and bells' own output terms.
TEST_P(EngineSwitches, EveryCombinationFollowsTheTranscription)
{
    const SwitchCase& c = GetParam();
    if (c.path == Path::fast && !brova::Engine::fastPathSupported())
        GTEST_SKIP() << "this processor has no FMA and AVX2";

    brova::Settings settings;
    settings.filtersIn = c.filtersIn;
    settings.lfBell = c.lfBell;
    settings.hfBell = c.hfBell;
    // Every band gets a gain other than 0 dB, where a record would pass its input unchanged and a
    // wrong choice between shelf and bell could go unseen.
    settings.hpfHz = 90;
    settings.lpfHz = 7000;
    settings.lfGainDb = 11;
    settings.lmfGainDb = -6;
    settings.hmfGainDb = 8;
    settings.hfGainDb = -13;
    const auto [want, got] = renderBoth(settings, c.path, 3000, 250, 31, 32);
    for (size_t i = 0; i < want.left.size(); ++i)
    {
        ASSERT_NEAR(got.left[i], want.left[i], 1e-6 * std::abs(want.left[i]) + 1e-9) << i;
        ASSERT_NEAR(got.right[i], want.right[i], 1e-6 * std::abs(want.right[i]) + 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineSwitches, testing::ValuesIn(switchCases()),
                         [](const testing::TestParamInfo<SwitchCase>& param)
                         {
                             const SwitchCase& c = param.param;
                             return std::string(c.filtersIn != 0 ? "FiltersIn" : "FiltersOut") +
                                    (c.lfBell != 0 ? "_LfBell" : "_LfShelf") +
                                    (c.hfBell != 0 ? "_HfBell" : "_HfShelf") +
                                    (c.path == Path::fast ? "_Fast" : "_Portable");
                         });

class EngineKernels : public testing::TestWithParam<Setting>
{
};

// The FMA/AVX2 kernel and the portable one run the same correctly rounded steps.
TEST_P(EngineKernels, FastAndPortablePathsAreBitIdentical)
{
    if (!brova::Engine::fastPathSupported())
        GTEST_SKIP() << "this processor has no FMA and AVX2";
    brova::Settings settings;
    GetParam().set(settings);
    // Only the portable engine is told its path; the assertions below make sure that the two
    // really run different kernels, or the comparison would prove nothing.
    brova::Engine fast, portable;
    portable.setPortableOnly(true);
    ASSERT_TRUE(fast.usesFastPath());
    ASSERT_FALSE(portable.usesFastPath());
    for (auto* e : {&fast, &portable})
    {
        e->settings() = settings;
        e->reset();
    }

    // Loud noise drives the nonlinearity over its whole curve; odd blocks exercise the tails.
    const auto left = qmtest::noise(20000, 4.0f, 99);
    // The right channel stays a thousandth of full scale, where the curve is almost straight, so
    // one run covers both ends of the range.
    const auto right = qmtest::noise(20000, 1e-3f, 98);
    // 20000 samples make 39 blocks of 509 and a last one of 149.
    const Outputs a = runBlocks(fast, left, right, 509);
    const Outputs b = runBlocks(portable, left, right, 509);
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ here.
    ASSERT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)), 0);
    ASSERT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)), 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int r = 0; r < brova::Engine::kNumRecords; ++r)
        {
            // The memories are compared too, since a difference there might not yet have reached
            // the rounded float output.
            EXPECT_EQ(fast.record(ch, r).ic1, portable.record(ch, r).ic1);
            EXPECT_EQ(fast.record(ch, r).ic2, portable.record(ch, r).ic2);
        }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineKernels, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& param)
                         { return std::string(param.param.name); });

} // namespace
