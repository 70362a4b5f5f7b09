/*
 * Drives the engine where filters tend to blow up and checks that the output stays finite and
 * bounded. The cases are extreme settings at six sample rates, a low-pass set too high for its
 * rate, a NaN or infinity in the input, and rates that are no positive number. The engine is set
 * up and reset before its first block, and buffers are processed in place, so a signal needed
 * twice is generated again.
 */
#include "units/ombrix/BrovaEngine.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSettings.h"
#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

using Extreme = qmtest::NamedSettings;
const auto& kExtremes = qmtest::kExtremeSettings;

using StabilityCase = std::tuple<double, Extreme>;

class EngineStability : public testing::TestWithParam<StabilityCase>
{
};

TEST_P(EngineStability, OutputStaysFiniteAndBoundedAtEveryRate)
{
    const double rate = std::get<0>(GetParam());
    brova::Settings settings;
    settings.sampleRate = rate;
    std::get<1>(GetParam()).set(settings);
    brova::Engine engine;
    engine.settings() = settings;
    engine.reset();

    // Full-scale noise for a second, then a sine at the top of the band, then silence.
    const int length = static_cast<int>(rate);
    auto left = qmtest::noise(length, 1.0f, 17);
    auto right = qmtest::noise(length, 1.0f, 18);
    // Overwrites the second half of the left channel only; the right one keeps its noise to the
    // end. At 48 kHz the sine lies at 23520 Hz, just below half the rate.
    for (int i = 0; i < length / 2; ++i)
        left[static_cast<size_t>(length / 2 + i)] =
            static_cast<float>(qmtest::sineAt(std::floor(0.49 * rate), rate, i));
    std::vector<float> silence(static_cast<size_t>(length), 0.0f), silenceR = silence;

    float peak = 0.0f;
    // Runs both buffers through the one engine, whose state carries over from the loud pass to the
    // silent one. It must return nothing, because a failing ASSERT leaves by a plain return, and
    // that ends only the lambda, not the test.
    const auto check = [&](std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t start = 0; start < l.size(); start += 480)
        {
            const int n = static_cast<int>(std::min<size_t>(480, l.size() - start));
            engine.processBlock(l.data() + start, r.data() + start, l.data() + start,
                                r.data() + start, n);
        }
        for (size_t i = 0; i < l.size(); ++i)
        {
            // Comes before the peak is updated, as std::max could drop a NaN without a trace.
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "sample " << i;
            peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
        }
    };
    check(left, right);
    // Kept before the silent pass, because the tail is judged relative to it: a loud peak of 2
    // allows a last sample below 0.002.
    const float loudPeak = peak;
    peak = 0.0f;
    check(silence, silenceR);

    // +20 dB in each of four bands and +24 dB out bound the gain well below 1e5.
    EXPECT_LT(loudPeak, 1e5f);
    EXPECT_LT(std::abs(silence.back()), 1e-3f * loudPeak) << "the tail dies away";
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineStability,
                         testing::Combine(testing::Values(22050.0, 32000.0, 44100.0, 48000.0,
                                                          96000.0, 192000.0),
                                          testing::ValuesIn(kExtremes)),
                         [](const testing::TestParamInfo<StabilityCase>& param)
                         {
                             // The cast drops the decimals, since a dot may not stand in a test
                             // name: 44100.0 becomes "_44100".
                             return std::string(std::get<1>(param.param).name) + "_" +
                                    std::to_string(static_cast<int>(std::get<0>(param.param)));
                         });

TEST(EngineStability, LowPassNearItsTopAtLowRatesWouldRunAwayWithoutTheLimit)
{
    // The formulas as written put a 20 kHz low-pass past the tangent's pole at 32 kHz.
    qmtest::EngineOracle unlimited;
    unlimited.settings.sampleRate = 32000;
    unlimited.settings.filtersIn = 1;
    auto left = qmtest::noise(32000, 0.5f, 3), right = left;
    unlimited.processBlock(left.data(), right.data(), left.data(), right.data(), 32000);
    // Passes if the last sample is NaN or infinite, or if it is finite but has reached 1000 or
    // more. This shows that the settings are truly dangerous, so the engine's result below means
    // something.
    EXPECT_FALSE(std::isfinite(left.back()) && std::abs(left.back()) < 1e3f);

    brova::Engine engine;
    engine.settings().sampleRate = 32000;
    engine.settings().filtersIn = 1;
    engine.reset();
    // The transcription has overwritten the buffer; the same seed brings back the same noise for a
    // like-for-like comparison.
    left = qmtest::noise(32000, 0.5f, 3);
    right = left;
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 32000);
    for (float x : left)
        ASSERT_LT(std::abs(x), 10.0f);
}

class EngineRecovery : public testing::TestWithParam<float>
{
};

// A bad sample spoils at most the rest of its block: the memories are clean for the next one.
TEST_P(EngineRecovery, NonFiniteInputDoesNotStayInTheMemories)
{
    brova::Engine engine;
    engine.settings().filtersIn = 1;
    engine.settings().lfGainDb = 6;
    engine.reset();
    auto left = qmtest::noise(256, 0.5f, 8), right = left;
    // The right channel was copied before this, so only the left one is spoiled. The block's own
    // output is not checked.
    left[100] = GetParam();
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 256);

    auto next = qmtest::noise(256, 0.5f, 9), nextR = next;
    engine.processBlock(next.data(), nextR.data(), next.data(), nextR.data(), 256);
    // Starts at sample 0, inside the engine's latency, so that a bad value held over in a delay
    // line would show as well.
    for (size_t i = 0; i < next.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(next[i])) << "sample " << i;
        ASSERT_LT(std::abs(next[i]), 10.0f);
    }
    // The other channel was never touched by the bad sample and keeps its history.
    EXPECT_NE(engine.record(1, brova::Engine::kLfShelf).ic1, 0.0);
    for (int r = 0; r < brova::Engine::kNumRecords; ++r)
    {
        EXPECT_TRUE(std::isfinite(engine.record(0, r).ic1));
        EXPECT_TRUE(std::isfinite(engine.record(0, r).ic2));
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineRecovery,
                         testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()));

TEST(EngineStability, RatesThatAreNotPositiveNumbersFallBackToTheDefaultRate)
{
    // NaN is listed on its own because it compares false with everything, so a plain test for
    // "zero or less" would let it through.
    for (double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()})
    {
        // A new engine for each rate keeps one rate's state out of the next run.
        brova::Engine engine;
        engine.settings().sampleRate = rate;
        engine.reset();
        auto left = qmtest::noise(4800, 0.5f, 4), right = left;
        engine.processBlock(left.data(), right.data(), left.data(), right.data(), 4800);
        for (float x : left)
            ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 10.0f) << "rate " << rate;
    }
}

} // namespace
