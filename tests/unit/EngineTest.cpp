/*
 * Runs brova::Engine on short synthetic signals and compares samples, filter memories and
 * coefficients with values worked out by hand or taken from a second engine. The fixture sets the
 * sample rate before it resets the engine, and its two helpers then push audio through
 * processBlock in place, so state carries over from one call to the next. Tests that call a filter
 * or read a coefficient without processing a block have to call updateCoeffs themselves. The last
 * two tests leave the engine out and check the half-band kernel and its decimator alone.
 */
#include "units/ombrix/BrovaEngine.h"

#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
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
        engine.sampleRate = kRate;
        engine.reset();
    }

    // Processes a mono signal on both channels in blocks; returns the left output.
    std::vector<float> run(std::vector<float> signal, int blockSize = 512)
    {
        // The right channel gets its own copy because processBlock writes its output over its
        // input here.
        std::vector<float> right = signal;
        for (size_t start = 0; start < signal.size(); start += static_cast<size_t>(blockSize))
        {
            // The last block takes whatever is left: 1000 samples at the default size would go as
            // 512 and then 488. The block size must be positive, or start would not advance and
            // the loop would not end.
            const int n = static_cast<int>(
                std::min(signal.size() - start, static_cast<size_t>(blockSize)));
            engine.processBlock(signal.data() + start, right.data() + start,
                                signal.data() + start, right.data() + start, n);
        }
        return signal;
    }

    double gainDb(double hz, double amplitude = 0.01)
    {
        // The amplitude defaults to 0.01 so that the tanh term stays in its linear part and the
        // result is a small-signal gain. The lambda runs on this fixture's engine, so the settings
        // a test has made apply to the measurement.
        return qmtest::sineGainDb(
            [this](float* l, float* r, int n) { engine.processBlock(l, r, l, r, n); }, hz,
            engine.sampleRate, amplitude);
    }
};

TEST_F(EngineFixture, ImpulseComesOutAfterSixteenSamplesWithTheLineStageTail)
{
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    left[0] = right[0] = 1.0f;
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 64);

    // The samples before the latency must be exactly zero, not merely small.
    for (int i = 0; i < Engine::kLatency; ++i)
        EXPECT_EQ(left[i], 0.0f) << "sample " << i;
    EXPECT_NEAR(left[16], 1.00531, 5e-6);
    EXPECT_NEAR(left[17], -0.000176, 5e-7);
    EXPECT_NEAR(left[18], -0.000176, 5e-7);
    EXPECT_LT(left[18], 0.0f);
    // Samples 17 and 18 share one rounded value and one tolerance, so the two checks above cannot
    // tell them apart. Their order does: both are negative, and the later one has to lie nearer to
    // zero.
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
    EXPECT_NEAR(lineDc, -0.104762, 1e-6);
    // With level 0.5, y is -0.052381, the tanh term brings w to about -0.052412, and the level
    // restore leaves an expected output of about -0.036052.
    const double y = lineDc * level;
    const double w = y + 0.0006 * std::tanh(y) + 1e-15 * std::sin(y * y);
    const double expected = w * 0.6878599123088076;
    // Four seconds are 192000 samples, about 31 time constants, so what is left of the step's
    // start is far below this tolerance.
    EXPECT_NEAR(out.back(), expected, 1e-6 * std::abs(expected));
    // The rounded product leaves out the tanh slope of 1.0006. That is an error of about 4.3e-5,
    // which the tolerance of 7.2e-5 lets through.
    EXPECT_NEAR(out.back() / level, -0.104762 * 0.6878599, 1e-3 * 0.0721);
}

// EngineFixture is already a testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would add a second Test base.
class EngineFlatBand : public EngineFixture, public testing::WithParamInterface<double>
{
};

TEST_P(EngineFlatBand, SmallSignalGainIsTheLineStageResidue)
{
    EXPECT_NEAR(gainDb(GetParam()), 0.049, 0.001);
}

INSTANTIATE_TEST_SUITE_P(MidRange, EngineFlatBand,
                         testing::Values(100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0));

TEST_F(EngineFixture, InputLevelDrivesOnlyTheNonlinearity)
{
    // At +24 dB the sine of 0.001 reaches about 0.016 inside the engine, still on the linear part
    // of tanh. Equal gains therefore mean that the input gain is taken out again before the
    // output.
    const double nominal = gainDb(1000.0, 0.001);
    engine.inputDb = 24.0;
    engine.reset();
    const double hot = gainDb(1000.0, 0.001);
    EXPECT_NEAR(hot, nominal, 0.001);
}

TEST_F(EngineFixture, HighPassOf16HzPutsTheSecondHighPassAt6Hz)
{
    engine.hpfHz = 16.0;
    // No block is processed here, so the new frequency has to be turned into coefficients by hand.
    engine.updateCoeffs();
    const auto& hpf2 = engine.record(0, Engine::kHpf2);
    // In this filter form a2 is a1 times tan(pi f / rate), so the quotient gives the cutoff
    // straight from the coefficients, with no audio needed.
    const double t = hpf2.a2 / hpf2.a1;
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(t, std::tan(pi * 6.0 / kRate), 1e-15);
}

TEST_F(EngineFixture, SwitchedOutRecordsKeepTheirMemories)
{
    engine.lfGainDb = 12.0;
    engine.hfGainDb = -9.0;
    engine.filtersIn = 1;
    const auto signal = qmtest::noise(2048, 0.5f, 7);
    run(signal);
    const Engine::RecordIndex resting[] = {Engine::kLfShelf, Engine::kHfShelf, Engine::kHpf1,
                                           Engine::kLpf, Engine::kHpf2};
    // These are copies by value, since the engine's own records live on through the second run.
    brova::SvfRecord before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = engine.record(0, resting[i]);
    // With memories still at zero, the comparisons after the switch would pass without proving
    // anything.
    ASSERT_NE(before[0].ic1, 0.0);
    EXPECT_EQ(engine.record(0, Engine::kLfBell).ic1, 0.0) << "the bell has not run yet";

    // There is no reset between the runs: the next block must pick up the three switches, and the
    // five records that now rest must come out of it bit for bit as they went in.
    engine.lfBell = 1;
    engine.hfBell = 1;
    engine.filtersIn = 0;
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
    engine.lfGainDb = 15.0;
    const auto signal = qmtest::noise(1024, 0.5f, 11);
    run(signal);
    engine.lfBell = 1;
    run(signal);
    const brova::SvfRecord shelf = engine.record(0, Engine::kLfShelf);
    const brova::SvfRecord bell = engine.record(0, Engine::kLfBell);

    // Back on the shelf, the next sample steps on from the memories it kept.
    engine.lfBell = 0;
    // filterLow is called directly below, without the processBlock that the other switches in
    // these tests go through, so the coefficients are refreshed here.
    engine.updateCoeffs();
    // Stepping a copy gives both the expected output and the expected memory after one sample. The
    // shelf was copied after the bell's run, so it holds what the shelf kept while it rested.
    brova::SvfRecord expected = shelf;
    const double want = expected.process(0.25);
    EXPECT_EQ(engine.filterLow(0, 0.25), want);
    EXPECT_EQ(engine.record(0, Engine::kLfShelf).ic1, expected.ic1);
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

    // Unchanged buffers do not show that the memories were left alone. A fresh engine given the
    // same 256 samples does: had a block of 0 or -4 frames moved any state, the two outputs would
    // differ.
    Engine fresh;
    fresh.sampleRate = kRate;
    fresh.reset();
    std::vector<float> expected = signal, expectedR = signal;
    fresh.processBlock(expected.data(), expectedR.data(), expected.data(), expectedR.data(), 256);
    engine.processBlock(left.data(), right.data(), left.data(), right.data(), 256);
    EXPECT_EQ(left, expected);
}

TEST_F(EngineFixture, SeparateOutputBuffersMatchInPlace)
{
    // Both engines need the same rate, reset and gain, because the comparison is exact and the
    // filters carry state from sample to sample.
    Engine twin;
    twin.sampleRate = kRate;
    twin.reset();
    engine.hmfGainDb = twin.hmfGainDb = 6.0;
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
    std::vector<float> l = left, r(512, 0.0f);
    engine.processBlock(l.data(), r.data(), l.data(), r.data(), 512);
    // Silence on the right must stay exactly zero while the left is loud, so even the smallest
    // leak between the channels fails.
    for (float x : r)
        EXPECT_EQ(x, 0.0f);
}

TEST(HalfBandFIR, KernelSumsToItsStatedGainAndIsSymmetricAroundTheCentre)
{
    // The table is read up to its centre, tap 32. Taps 0 to 31 count twice for their mirror
    // images, and the centre counts once.
    double sum = brova::kOSEQhalf[32];
    for (int i = 0; i < 32; ++i)
    {
        sum += 2 * brova::kOSEQhalf[i];
        if (i % 2 == 0)
        {
            EXPECT_EQ(brova::kOSEQhalf[i], 0.0) << "tap " << i;
        }
    }
    EXPECT_NEAR(sum, 0.999994, 1e-12);
}

TEST(HalfBandFIR, DelaysTheFirstSampleOfAPairBySixteenCalls)
{
    brova::HalfBandFIR<65> fir;
    std::vector<double> out;
    // Each call takes two input samples and gives one output. An impulse in the first place of a
    // pair meets the even taps, which are zero except for the centre, and it reaches tap 32 after
    // 32 / 2 = 16 calls.
    out.push_back(fir.processOSEQ(brova::kOSEQhalf, 1.0, 0.0));
    for (int i = 0; i < 40; ++i)
        out.push_back(fir.processOSEQ(brova::kOSEQhalf, 0.0, 0.0));
    for (int i = 0; i < 41; ++i)
        if (i != 16)
        {
            EXPECT_EQ(out[static_cast<size_t>(i)], 0.0) << "call " << i;
        }
    EXPECT_EQ(out[16], 1.0) << "2 h[32] for a stuffed impulse";

    // A second-sample impulse meets the odd taps on either side of the centre.
    fir.reset();
    out.clear();
    // An impulse in the second place meets tap 2c - 1 at call c: tap 1 at call 1, tap 31 at call
    // 16, tap 33 (equal to 31) at call 17 and tap 63 (equal to 1) at call 32. Call 33 would need
    // tap 65, which lies past the kernel.
    out.push_back(fir.processOSEQ(brova::kOSEQhalf, 0.0, 1.0));
    for (int i = 0; i < 40; ++i)
        out.push_back(fir.processOSEQ(brova::kOSEQhalf, 0.0, 0.0));
    EXPECT_EQ(out[1], 2 * brova::kOSEQhalf[1]);
    EXPECT_EQ(out[16], 2 * brova::kOSEQhalf[31]);
    EXPECT_EQ(out[17], 2 * brova::kOSEQhalf[31]);
    EXPECT_EQ(out[32], 2 * brova::kOSEQhalf[1]);
    EXPECT_EQ(out[33], 0.0);
}

} // namespace
