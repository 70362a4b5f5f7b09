/*
 * Checks single properties of the engine: latency, impulse and DC response, small-signal gain,
 * channel separation, handling of empty blocks, and filter memories that survive being switched
 * out. Several tests work out the expected samples from the line stage, the nonlinearity and the
 * level restore, so a change to those constants must be made here too. The fixture sets 48 kHz and
 * resets the engine before each test; after that, state builds up from call to call, and some
 * tests depend on it.
 */
#include "units/ombrix/BrovaEngine.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{

using brova::Engine;

constexpr double kRate = 48000.0;

struct EngineFixture : testing::Test
{
    Engine engine;

    void SetUp() override
    {
        engine.settings().sampleRate = kRate;
        engine.reset();
    }

    // Processes a mono signal on both channels in blocks; returns the left output.
    std::vector<float> run(std::vector<float> signal, int blockSize = 512)
    {
        // The signal arrives by value, so the caller's copy is untouched. Nothing is reset here: a
        // second call goes on from the memories the first one left.
        std::vector<float> right = signal;
        for (size_t start = 0; start < signal.size(); start += static_cast<size_t>(blockSize))
        {
            const int n =
                static_cast<int>(std::min(signal.size() - start, static_cast<size_t>(blockSize)));
            engine.processBlock(signal.data() + start, right.data() + start, signal.data() + start,
                                right.data() + start, n);
        }
        return signal;
    }

    // The small default amplitude keeps the nonlinearity on its straight part. The rate is read
    // from the settings at each call, so it follows a test that changes it.
    double gainDb(double hz, double amplitude = 0.01)
    {
        return qmtest::sineGainDb([this](float* l, float* r, int n)
                                  { engine.processBlock(l, r, l, r, n); },
                                  hz, engine.settings().sampleRate, amplitude);
    }
};

TEST_F(EngineFixture, ImpulseComesOutAfterSixteenSamplesWithTheLineStageTail)
{
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    left[0] = right[0] = 1.0f;
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 64);

    for (int i = 0; i < Engine::kLatency; ++i)
        EXPECT_EQ(left[i], 0.0f) << "sample " << i;
    // The line stage answers the impulse with 1.46097; the nonlinearity adds 0.0006 tanh(1.46097)
    // = 0.00054, and the factor 0.68786 brings the sum to 1.00531.
    EXPECT_NEAR(left[16], 1.00531, 5e-6);
    EXPECT_NEAR(left[17], -0.000176, 5e-7);
    EXPECT_NEAR(left[18], -0.000176, 5e-7);
    // The tail shrinks by only about 0.016 % per sample, far less than the tolerances above can
    // resolve, so its sign and its direction are tested separately.
    EXPECT_LT(left[18], 0.0f);
    EXPECT_GT(left[18], left[17]) << "the tail decays";
    EXPECT_EQ(left, right);
}

TEST_F(EngineFixture, DcIsInvertedAndReducedByTheLineStage)
{
    constexpr float level = 0.5f;
    // The step starts near +1.46 x and settles with a time constant of about 6100 samples.
    const auto out = run(std::vector<float>(static_cast<size_t>(4 * kRate), level));

    // Line stage at DC: -(c + e) / (f + g); then the nonlinearity's slope at that level and the
    // level restore. A zero-stuffed constant leaves the decimator as 2 h[32] = 1.
    const double lineDc = -(2 * 8.55906911020498e-6) / (2 * 8.17002051428657e-5);
    // The rate-dependent parts of c and e have opposite signs, as do those of f and g, so both
    // cancel and the DC gain is the same at every rate.
    EXPECT_NEAR(lineDc, -0.104762, 1e-6);
    const double y = lineDc * level;
    // With the level of 0.5, y is -0.052381, w is -0.052412 and the expected output about
    // -0.03605.
    const double w = y + 0.0006 * std::tanh(y) + 1e-15 * std::sin(y * y);
    const double expected = w * 0.6878599123088076;
    EXPECT_NEAR(out.back(), expected, 1e-6 * std::abs(expected));
    // A coarser check that leaves the nonlinearity out; its share of at most 0.0006 fits within
    // the relative tolerance of 0.001.
    EXPECT_NEAR(out.back() / level, -0.104762 * 0.6878599, 1e-3 * 0.0721);
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EngineFlatBand : public EngineFixture, public testing::WithParamInterface<double>
{
};

TEST_P(EngineFlatBand, SmallSignalGainIsTheLineStageResidue)
{
    // In mid-band the line stage's gain is near 3.0437 / 2.08316 = 1.4611. Times 1.0006 for the
    // nonlinearity at small levels and 0.68786 for the restore, that makes 1.00563, or 0.049 dB.
    EXPECT_NEAR(gainDb(GetParam()), 0.049, 0.001);
}

INSTANTIATE_TEST_SUITE_P(MidRange, EngineFlatBand,
                         testing::Values(100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0));

TEST_F(EngineFixture, InputLevelDrivesOnlyTheNonlinearity)
{
    // Even 24 dB more turns 0.001 into only 0.016, still on the straight part of the curve, so the
    // two gains must agree.
    const double nominal = gainDb(1000.0, 0.001);
    engine.settings().inputDb = 24.0;
    engine.reset();
    const double hot = gainDb(1000.0, 0.001);
    EXPECT_NEAR(hot, nominal, 0.001);
}

TEST_F(EngineFixture, HighPassOf16HzPutsTheSecondHighPassAt6Hz)
{
    engine.settings().hpfHz = 16.0;
    // No block is processed in this test, so the coefficients have to be brought up to date by
    // hand.
    engine.updateCoeffs();
    const auto& hpf2 = engine.record(0, Engine::kHpf2);
    // The quotient of the two coefficients gives back the tangent they were built from, about
    // 3.927e-4 for 6 Hz at 48 kHz.
    const double t = hpf2.a2 / hpf2.a1;
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(t, std::tan(pi * 6.0 / kRate), 1e-15);
}

TEST_F(EngineFixture, SwitchedOutRecordsKeepTheirMemories)
{
    engine.settings().lfGainDb = 12.0;
    engine.settings().hfGainDb = -9.0;
    engine.settings().filtersIn = 1;
    const auto signal = qmtest::noise(2048, 0.5f, 7);
    run(signal);
    // These five records run in the first pass, with shelves and filters in, and rest in the
    // second, when the bells take over and the filters are out.
    const Engine::RecordIndex resting[] = {Engine::kLfShelf, Engine::kHfShelf, Engine::kHpf1,
                                           Engine::kLpf, Engine::kHpf2};
    brova::SvfRecord before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = engine.record(0, resting[i]);
    // Without this, memories that had stayed at zero would pass as kept.
    ASSERT_NE(before[0].ic1, 0.0);
    EXPECT_EQ(engine.record(0, Engine::kLfBell).ic1, 0.0) << "the bell has not run yet";

    engine.settings().lfBell = 1;
    engine.settings().hfBell = 1;
    engine.settings().filtersIn = 0;
    // There is no reset between the passes, as that would wipe the memories under test; the
    // switches take effect with the next block.
    run(signal);
    EXPECT_NE(engine.record(0, Engine::kLfBell).ic1, 0.0);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(engine.record(0, resting[i]).ic1, before[i].ic1) << "record " << resting[i];
        EXPECT_EQ(engine.record(0, resting[i]).ic2, before[i].ic2) << "record " << resting[i];
    }
}

TEST_F(EngineFixture, LfShelfResumesWhereItWasSwitchedOff)
{
    engine.settings().lfGainDb = 15.0;
    qmtest::EngineOracle oracle;
    oracle.settings = engine.settings();
    const auto signal = qmtest::noise(1024, 0.5f, 11);
    // Gives the engine and the transcription separate copies of the input and returns both left
    // outputs, the engine's first.
    const auto both = [&](const std::vector<float>& in)
    {
        auto l = in, r = in, ol = in, orr = in;
        engine.processBlock(l.data(), r.data(), l.data(), r.data(), 1024);
        oracle.processBlock(ol.data(), orr.data(), ol.data(), orr.data(), 1024);
        return std::make_pair(l, ol);
    };
    both(signal);
    // Engine and transcription must be switched together before each pass, or they would run
    // different filters.
    engine.settings().lfBell = oracle.settings.lfBell = 1;
    both(signal);
    // Copies, not references, so that they hold the values from before the third pass.
    const brova::SvfRecord shelf = engine.record(0, Engine::kLfShelf);
    const brova::SvfRecord bell = engine.record(0, Engine::kLfBell);

    // Back on the shelf, the next samples step on from the memories it kept, as the formulas'
    // records do; a shelf started afresh would leave its transient in the first samples.
    engine.settings().lfBell = oracle.settings.lfBell = 0;
    const auto [got, want] = both(signal);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-6 * std::abs(want[i]) + 1e-9) << "sample " << i;
    EXPECT_NE(engine.record(0, Engine::kLfShelf).ic1, shelf.ic1) << "the shelf ran";
    EXPECT_EQ(engine.record(0, Engine::kLfBell).ic1, bell.ic1);
}

TEST_F(EngineFixture, EmptyBlocksLeaveTheBuffersAndTheStateAlone)
{
    const auto signal = qmtest::noise(256, 0.5f, 3);
    std::vector<float> left = signal, right = signal;
    for (int n : {0, -4})
    {
        engine.processBlock(left.data(), right.data(), left.data(), right.data(), n);
        EXPECT_EQ(left, signal);
        EXPECT_EQ(right, signal);
    }

    // An engine that never saw an empty block serves as the reference: had those calls moved any
    // state, the next block would come out different.
    Engine fresh;
    fresh.settings().sampleRate = kRate;
    fresh.reset();
    std::vector<float> expected = signal, expectedR = signal;
    fresh.processBlock(expected.data(), expectedR.data(), expected.data(), expectedR.data(), 256);
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 256);
    EXPECT_EQ(left, expected);
}

TEST_F(EngineFixture, SeparateOutputBuffersMatchInPlace)
{
    Engine twin;
    twin.settings().sampleRate = kRate;
    twin.reset();
    engine.settings().hmfGainDb = twin.settings().hmfGainDb = 6.0;
    const auto left = qmtest::noise(1000, 0.5f, 5);
    const auto right = qmtest::noise(1000, 0.5f, 6);
    std::vector<float> outL(1000), outR(1000);
    engine.processBlock(left.data(), right.data(), outL.data(), outR.data(), 1000);
    std::vector<float> inPlaceL = left, inPlaceR = right;
    twin.processBlock(inPlaceL.data(), inPlaceR.data(), inPlaceL.data(), inPlaceR.data(), 1000);
    EXPECT_EQ(outL, inPlaceL);
    EXPECT_EQ(outR, inPlaceR);
}

TEST_F(EngineFixture, ChannelsAreIndependent)
{
    const auto left = qmtest::noise(512, 0.5f, 21);
    // With a silent right channel any leak from the left one would show as a nonzero sample.
    std::vector<float> l = left, r(512, 0.0f);
    engine.processBlock(l.data(), r.data(), l.data(), r.data(), 512);
    for (float x : r)
        EXPECT_EQ(x, 0.0f);
}

TEST(HalfBandFIR, KernelSumsToItsStatedGainAndIsSymmetricAroundTheCentre)
{
    // The centre tap counts once; each of the 32 taps before it also stands for its mirror image
    // behind the centre and so counts twice.
    double sum = brova::kOSEQhalf[32];
    for (int i = 0; i < 32; ++i)
    {
        sum += 2 * brova::kOSEQhalf[i];
        // Apart from the centre, the even taps are zero. As every second input is a stuffed zero,
        // a real sample under the centre tap has only zero taps under the other real samples, and
        // it comes through alone.
        if (i % 2 == 0)
        {
            EXPECT_EQ(brova::kOSEQhalf[i], 0.0) << "tap " << i;
        }
    }
    EXPECT_NEAR(sum, 0.999994, 1e-12);
}

// At 0 dB every band record passes its input exactly and the stuffed zeros stay zero, so what
// leaves the engine is the line stage's output through the decimator alone: each first sample
// of a pair comes out 16 frames later, times 2 h[32] = 1, and the zero taps add nothing.
TEST(HalfBandFIR, DelaysTheFirstSampleOfAPairBySixteenCalls)
{
    // The settings stay at their defaults, so the test depends on a default rate of 48000, the fs
    // used below.
    Engine engine;
    engine.reset();
    std::vector<float> left(80, 0.0f), right(80, 0.0f);
    left[0] = 1.0f;
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 80);

    // The line stage and the nonlinearity of the same impulse, sample by sample.
    const double fs = 48000.0;
    const double c = 8.55906911020498e-6 - 3.04370195311479e-5 * fs;
    const double e = 8.55906911020498e-6 + 3.04370195311479e-5 * fs;
    const double f = 8.17002051428657e-5 + 2.08316312457262e-5 * fs;
    const double g = 8.17002051428657e-5 - 2.08316312457262e-5 * fs;
    double prevIn = 0.0, prevOut = 0.0;
    for (int i = 0; i < 80; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        // A first-order recursion on the previous input and output. The first frame gives about
        // 1.46097; in the second, -e and -g * prevOut nearly cancel and leave about -0.000256.
        const double y = (-c * x - e * prevIn - g * prevOut) / f;
        prevIn = x;
        prevOut = y;
        const double u = (y + 0.0006 * std::tanh(y) + 1e-15 * std::sin(y * y)) * 0.6878599123088076;
        // The last 16 computed frames would come out after the end of the buffer, so 64 are
        // compared.
        if (i + Engine::kLatency < 80)
        {
            EXPECT_NEAR(left[static_cast<size_t>(i + Engine::kLatency)], u, 1e-7 * std::abs(u))
                << "frame " << i + Engine::kLatency;
        }
    }
    for (int i = 0; i < Engine::kLatency; ++i)
        EXPECT_EQ(left[static_cast<size_t>(i)], 0.0f) << "frame " << i;
}

} // namespace
