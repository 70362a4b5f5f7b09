/*
 * Checks the sine and transfer probes against ports whose output can be worked out by hand. Most
 * tests call the static measure() with a unit, normalised parameter values, a rate and a cancel
 * check; the two bypass tests go through request() and takeWithin() on a probe object instead. The
 * PortLog shared with the ports shows what the results cannot: how many ports were made, how many
 * blocks they processed, and whether values arrived before prepare(). Geometry is checked exactly,
 * measured levels within small tolerances.
 */
#include "client/hw/display/HwSineProbe.h"
#include "client/hw/display/HwTransferProbe.h"

#include "KindsTestPorts.h"
#include "tests/support/ProbeWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace
{

using kindstest::Shape;
using qelmora::hw::SineCapture;
using qelmora::hw::SineProbe;
using qelmora::hw::TransferProbe;

const TransferProbe::Cancelled never = [] { return false; };
// One value per parameter of the unit. ShapePort's gain is twice the first value, so 0.5 gives 1;
// it does not read the second.
const std::vector<float> unity{0.5f, 0.5f};

using qmtest::takeWithin;

//==================================================================================================
// Sine probe: the test period, the capture and the pre-roll from the rate.

struct SineGeometry
{
    double rate;
    // Period and pre-roll are both counted in samples.
    int period;
    long long preroll;
};

std::ostream& operator<<(std::ostream& os, const SineGeometry& c)
{
    return os << c.rate << " Hz";
}

class SineProbeGeometry : public testing::TestWithParam<SineGeometry>
{
};

// The pre-roll is a whole number of periods, one more than fit completely into 0.4 s: at 48 kHz
// 19200 / 48 = 400, so 401 * 48 = 19248. At 6 kHz the floor of 8 samples applies, which makes the
// test tone 750 Hz.
TEST_P(SineProbeGeometry, PeriodCaptureAndPreroll)
{
    const auto& c = GetParam();
    EXPECT_EQ(SineProbe::periodFor(c.rate), c.period);
    EXPECT_EQ(SineProbe::prerollFor(c.rate), c.preroll);

    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::gain, log);
    const auto capture = SineProbe::measure(unit, unity, c.rate, false, never);
    EXPECT_DOUBLE_EQ(capture.frequency, c.rate / c.period);
    // Only two of the 16 captured periods are kept as a waveform, 88 samples at 44.1 kHz.
    EXPECT_EQ(capture.input.size(), static_cast<size_t>(2 * c.period));
    EXPECT_EQ(capture.output.size(), static_cast<size_t>(2 * c.period));
    // 16 periods captured after the pre-roll, in blocks of 256.
    const long long total = c.preroll + 16 * c.period;
    // Rounded up, as the last block may be partly needed: at 44.1 kHz 17644 + 704 = 18348 samples
    // take 72 blocks.
    EXPECT_EQ(log->blocks.load(), static_cast<int>((total + 255) / 256));
}

// 44100 / 1000 = 44.1 -> 44 (1002.27 Hz), 17640 / 44 = 400 -> 401 periods; 8 is the floor.
INSTANTIATE_TEST_SUITE_P(
    Rates, SineProbeGeometry,
    testing::Values(SineGeometry{44100.0, 44, 17644}, SineGeometry{48000.0, 48, 19248},
                    SineGeometry{8000.0, 8, 3208}, SineGeometry{6000.0, 8, 2408},
                    SineGeometry{96000.0, 96, 38496}, SineGeometry{22050.0, 22, 8822}));

TEST(SineProbe, CaptureOf704SamplesAt44k)
{
    EXPECT_EQ(SineProbe::capturedPeriods * SineProbe::periodFor(44100.0), 704);
    EXPECT_NEAR(44100.0 / SineProbe::periodFor(44100.0), 1002.27, 0.01);
}

TEST(SineProbe, BypassedCapturesTheTestSignalWithoutAPort)
{
    auto log = std::make_shared<kindstest::PortLog>();
    // A silent port would give an output of zeros, so an output equal to the input also shows that
    // no port was run.
    const auto unit = kindstest::shapeUnit(Shape::silent, log);
    SineProbe probe("hw sine probe", unit);
    probe.request(unity, 44100.0, true);
    SineCapture c;
    ASSERT_TRUE(takeWithin(probe, c));
    EXPECT_EQ(log->ports.load(), 0);
    EXPECT_EQ(c.output, c.input);
    // The level is that of the sine's peak amplitude, not its RMS value, which would read 3 dB
    // less.
    EXPECT_NEAR(c.levelDb, 20.0f * std::log10(0.5f), 0.001f);
    EXPECT_NEAR(c.levelDb, -6.02f, 0.005f);
    EXPECT_LT(c.thdPercent, 0.001f);
    EXPECT_EQ(c.amplitude, 0.5f);
    // Harmonic h is stored at index h - 1, relative to the fundamental, so index 0 reads 0 dB for
    // any audible signal.
    EXPECT_EQ(c.harmonicsDb[0], 0.0f);
}

TEST(SineProbe, SilentUnitReadsFloorAndNoDistortion)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::silent, log);
    const auto c = SineProbe::measure(unit, unity, 48000.0, false, never);
    EXPECT_EQ(c.levelDb, -140.0f);
    // The fundamental is zero here, so a plain ratio of harmonics to fundamental would be 0 / 0;
    // the result must be a plain 0.
    EXPECT_EQ(c.thdPercent, 0.0f);
    // Includes index 0, which falls to the floor here instead of reading 0 dB.
    for (const float h : c.harmonicsDb)
        EXPECT_EQ(h, -140.0f);
    // A capture of zeros is still a capture; only a cancelled one has no waveform.
    EXPECT_TRUE(c.hasWaveform());
}

// y = x - a x^3 on 0.5 sin: the fundamental is A - 3aA^3/4 and the third harmonic aA^3/4.
TEST(SineProbe, CubicClipperHasOnlyItsThirdHarmonic)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::clipper, log);
    const auto c = SineProbe::measure(unit, unity, 48000.0, false, never);
    // With a = 0.2 and A = 0.5 the fundamental is 0.48125 and the third harmonic 0.00625: a level
    // of -6.35 dB, a third harmonic at -37.7 dB and a THD of 1.30 %.
    const double a = kindstest::ShapePort::clipA, amp = 0.5;
    const double fundamental = amp - 3.0 * a * amp * amp * amp / 4.0;
    const double third = a * amp * amp * amp / 4.0;
    EXPECT_NEAR(c.levelDb, 20.0 * std::log10(fundamental), 0.001);
    EXPECT_NEAR(c.harmonicsDb[2], 20.0 * std::log10(third / fundamental), 0.01);
    EXPECT_NEAR(c.thdPercent, 100.0 * third / fundamental, 0.001);
    // The other harmonics are zero in theory, but rounding leaves a residue, so they are held
    // below a limit and not compared with the floor.
    for (const int h : {2, 4, 5, 6, 7, 8, 9, 10})
        EXPECT_LT(c.harmonicsDb[static_cast<size_t>(h - 1)], -100.0f) << "harmonic " << h;
}

TEST(SineProbe, HarmonicsAboveHalfTheRateAreNotMeasured)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::clipper, log);
    const auto c = SineProbe::measure(unit, unity, 8000.0, false, never); // 1 kHz: Nyquist at h4
    // The period is 8 samples, so the third harmonic lies at 3 kHz and the fourth exactly on 4
    // kHz, half the rate, which already counts as too high.
    EXPECT_GT(c.harmonicsDb[2], -60.0f) << "the third is below 4 kHz";
    for (int h = 4; h <= 10; ++h)
        EXPECT_EQ(c.harmonicsDb[static_cast<size_t>(h - 1)], -140.0f) << "harmonic " << h;
}

TEST(SineProbe, CaptureStartsOnAPeriodAfterTheLatency)
{
    auto log = std::make_shared<kindstest::PortLog>();
    // A latency of 37 samples is less than one period of 44, so an uncorrected capture would be
    // visibly out of phase with the input.
    const auto unit = kindstest::shapeUnit(Shape::gain, log, {}, true, 37);
    const auto c = SineProbe::measure(unit, unity, 44100.0, false, never);
    ASSERT_EQ(c.output.size(), c.input.size());
    for (size_t i = 0; i < c.input.size(); ++i)
        EXPECT_NEAR(c.output[i], c.input[i], 1e-6f) << i;
}

TEST(SineProbe, CancelledGivesTheEmptyCapture)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::gain, log);
    // Cancelled from the first check on, so no block may reach the port and the capture keeps its
    // default values.
    const auto c = SineProbe::measure(unit, unity, 48000.0, false, [] { return true; });
    EXPECT_FALSE(c.hasWaveform());
    EXPECT_EQ(c.levelDb, -140.0f);
    EXPECT_EQ(c.sampleRate, 0.0);
    EXPECT_EQ(log->blocks.load(), 0);
}

//==================================================================================================
// Transfer probe

TEST(TransferProbe, BypassedIsTheDiagonalWithoutAPort)
{
    auto log = std::make_shared<kindstest::PortLog>();
    // As with the sine probe, a silent port would pull the curve far off the diagonal if it were
    // run.
    const auto unit = kindstest::shapeUnit(Shape::silent, log);
    TransferProbe probe("hw transfer probe", unit);
    probe.request(unity, 48000.0, true);
    TransferProbe::Curve c;
    ASSERT_TRUE(takeWithin(probe, c));
    EXPECT_EQ(log->ports.load(), 0);
    ASSERT_EQ(c.size(), 21u);
    // Compared exactly, since bypassed points are not measured; the steps run from -60 to 0 dB.
    EXPECT_EQ(c.front(), std::make_pair(-60.0f, -60.0f));
    EXPECT_EQ(c.back(), std::make_pair(0.0f, 0.0f));
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(c[i].first, c[i].second);
}

struct TransferCase
{
    Shape shape;
    float value; // normalised gain parameter
    double rate;
};

std::ostream& operator<<(std::ostream& os, const TransferCase& c)
{
    return os << static_cast<int>(c.shape) << " at " << c.value << ", " << c.rate << " Hz";
}

// A gain value of 0.25 means a factor of 0.5, so every level drops by 6.02 dB. The compressor
// leaves levels up to -30 dB alone and turns -18 dB into -30 + 12 / 4 = -27 dB.
float expectedOut(const TransferCase& c, float inDb)
{
    switch (c.shape)
    {
    case Shape::gain:
        return inDb + 20.0f * std::log10(2.0f * c.value);
    case Shape::compressor:
        return kindstest::ShapePort::compressorOut(inDb);
    default:
        return inDb;
    }
}

class TransferProbeCurve : public testing::TestWithParam<TransferCase>
{
};

TEST_P(TransferProbeCurve, EachStepAtItsLevelAndThroughTheCurve)
{
    const auto& c = GetParam();
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(c.shape, log);
    const auto curve = TransferProbe::measure(unit, {c.value, 0.5f}, c.rate, never);
    ASSERT_EQ(curve.size(), 21u);
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Step 10 falls on -30 dB, the compressor's knee, so both sides of it are covered.
        const float level = -60.0f + 3.0f * static_cast<float>(i);
        EXPECT_NEAR(curve[i].first, level, 0.01f) << i;
        EXPECT_NEAR(curve[i].second, expectedOut(c, level), 0.05f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, TransferProbeCurve,
                         testing::Values(TransferCase{Shape::gain, 0.5f, 48000.0},
                                         TransferCase{Shape::gain, 0.25f, 44100.0},
                                         TransferCase{Shape::compressor, 0.5f, 48000.0},
                                         TransferCase{Shape::compressor, 0.5f, 96000.0}));

// The gate silences everything before sample 11776 of a step and doubles the next 256 samples:
// only if counting starts exactly with that block does the output read
// 10 log10((256 * 4 + 4768) / 5024) above the input.
TEST(TransferProbe, CountedBlocksStartAtSample11776At48k)
{
    // Counting is due from sample 12000, which lies in the block from 46 * 256 = 11776 to 12032;
    // that whole block counts, leaving 16800 - 11776 = 5024 samples.
    EXPECT_EQ(TransferProbe::stepSamples(48000.0), 16800);
    EXPECT_EQ(TransferProbe::countedFrom(48000.0), 12000);
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::stepGate, log);
    const auto curve = TransferProbe::measure(unit, unity, 48000.0, never);
    ASSERT_EQ(curve.size(), 21u);
    // About 0.62 dB. Counting one block earlier would add 256 silent samples and give 0.40 dB; one
    // block later would miss the doubled samples and give 0 dB.
    const double lift = 10.0 * std::log10((256.0 * 4.0 + 4768.0) / 5024.0);
    for (const auto& [in, out] : curve)
        EXPECT_NEAR(out - in, lift, 0.02) << in;
    // Blocks start anew with each step: 65 full ones and a last one of 160 samples. Running on
    // across steps would take only 1379 blocks.
    EXPECT_EQ(log->blocks.load(), 21 * 66) << "66 blocks per step, 1386 in all";
}

TEST(TransferProbe, CancelledGivesNothing)
{
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::gain, log);
    EXPECT_TRUE(TransferProbe::measure(unit, unity, 48000.0, [] { return true; }).empty());
    EXPECT_EQ(log->blocks.load(), 0);
}

//==================================================================================================
// Both probes hand values to a port before preparing it only when the port asks for that.

struct ContractCase
{
    bool transfer;
    // Passed on to the port, which reports it through applyBeforePrepare().
    bool applyFirst;
};

std::ostream& operator<<(std::ostream& os, const ContractCase& c)
{
    return os << (c.transfer ? "transfer" : "sine") << (c.applyFirst ? ", apply first" : "");
}

class LevelProbeContract : public testing::TestWithParam<ContractCase>
{
};

TEST_P(LevelProbeContract, ApplyBeforePrepareOnlyWhenThePortAsks)
{
    const auto& c = GetParam();
    auto log = std::make_shared<kindstest::PortLog>();
    const auto unit = kindstest::shapeUnit(Shape::gain, log, {}, c.applyFirst);
    // The size and waveform checks show that the measurement ran to its end; otherwise a flag
    // still at its initial false could pass unnoticed.
    if (c.transfer)
        EXPECT_EQ(TransferProbe::measure(unit, unity, 8000.0, never).size(), 21u);
    else
        EXPECT_TRUE(SineProbe::measure(unit, unity, 8000.0, false, never).hasWaveform());
    // Equality tests both directions: values must come early for a port that asks for it, and must
    // not for one that does not.
    EXPECT_EQ(log->appliedBeforePrepare.load(), c.applyFirst);
}

INSTANTIATE_TEST_SUITE_P(Ports, LevelProbeContract,
                         testing::Values(ContractCase{true, false}, ContractCase{true, true},
                                         ContractCase{false, false}, ContractCase{false, true}));

} // namespace
