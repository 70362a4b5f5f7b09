/*
 * Compares ResponseProbe with AveragePort, whose answer has a closed form: a gain of twice the
 * first value, times |cos(pi f / rate)|. Some tests go through request and takeWithin, so the
 * measurement runs on the probe's own thread; others call the static measure and get the curve
 * back directly. Both kinds share a ProbeLog with the port, which counts ports and blocks. Its
 * gate can hold a port inside a chosen block, so that a second request or the probe's end falls in
 * the middle of a measurement.
 */
#include "client/hw/display/HwProbe.h"

#include "client/hw/unit/HwParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include "ProbeTestPorts.h"
#include "tests/support/ProbeWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <thread>

namespace
{

using qelmora::hw::ResponseProbe;
using Curve = ResponseProbe::Curve;

// A cancel check for direct calls of measure that have to run to their end.
const ResponseProbe::Cancelled never = [] { return false; };

using qmtest::takeWithin;

// Level in dB of point j. The index is not checked, so callers assert the curve's size first.
float dbAt(const Curve& c, int j)
{
    return c[static_cast<size_t>(j)].second;
}

TEST(ResponseProbe, BypassedIsFlatFrom20HzTo20kHz)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    ResponseProbe probe("hw response probe", unit);
    // Measured rather than bypassed, this port would read about -11.7 dB at 20 kHz, so a flat
    // curve shows that the bypass flag was followed.
    probe.request({0.5f, 1.0f}, 48000.0, true);

    Curve c;
    ASSERT_TRUE(takeWithin(probe, c));
    ASSERT_EQ(c.size(), 241u);
    EXPECT_FLOAT_EQ(c.front().first, 20.0f);
    EXPECT_NEAR(c.back().first, 20000.0f, 0.01f);
    for (const auto& [hz, db] : c)
        EXPECT_EQ(db, 0.0f) << hz;
    EXPECT_EQ(log->ports.load(), 0) << "a bypassed unit needs no measurement";
    EXPECT_FALSE(probe.take(c)) << "a result is taken once";
}

TEST(ResponseProbe, RateZeroMeasuresAt48k)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    ResponseProbe probe("hw response probe", unit);
    probe.request({0.5f, 0.5f}, 0.0, false);

    Curve c;
    ASSERT_TRUE(takeWithin(probe, c));
    EXPECT_EQ(log->rate.load(), 48000.0);
    // The average's notch sits at half the measuring rate, so 20 kHz tells the rate too.
    const double expected =
        20.0 * std::log10(std::cos(juce::MathConstants<double>::pi * 20000.0 / 48000.0));
    // At 48000 the cosine is that of 75 degrees, about -11.74 dB; at 44100 it would be about
    // -16.74 dB, far outside the tolerance.
    EXPECT_NEAR(c.back().second, expected, 0.01);
}

TEST(ResponseProbe, SecondQuickRequestCancelsTheFirstWithinABlock)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    // The gate fields are plain ints that the probe's thread reads, so they are set before the
    // first request. Blocks count from 0: port 0 stops in its fourth block.
    log->gatePort = 0;
    log->gateBlock = 3;
    const auto unit = qmtest::averageUnit(log);
    ResponseProbe probe("hw response probe", unit);

    probe.request({0.25f, 0.5f}, 48000.0, false); // gain 0.5: -6 dB
    // Once this returns, the first measurement is held inside process and cannot finish before the
    // second request is made.
    ASSERT_TRUE(log->reached.wait(20000));
    probe.request({0.5f, 0.5f}, 48000.0, false); // unity
    EXPECT_TRUE(probe.isWorking());
    // The port waits without a timeout, so nothing goes on until this signal.
    log->release.signal();

    Curve c;
    ASSERT_TRUE(takeWithin(probe, c));
    // Counts blocks of port 0 after the held one. Zero means that the cancel was noticed before
    // another block was run.
    EXPECT_EQ(log->blocksAfterGate.load(), 0) << "the first measurement ran on after the request";
    EXPECT_EQ(log->ports.load(), 2);
    ASSERT_EQ(c.size(), 241u);
    // The first request would read -6.02 dB here (gain 2 * 0.25), the second 0 dB (gain 2 * 0.5).
    EXPECT_NEAR(dbAt(c, 0), 0.0f, 0.01f) << "the result answers the second request";
    EXPECT_FALSE(probe.take(c));
}

TEST(ResponseProbe, EndingWhileMeasuringPublishesNothing)
{
    // The check runs in the most derived destructor, after the thread is gone and before the
    // fields go.
    struct Watched : ResponseProbe
    {
        Watched(const qelmora::hw::UnitSpec& u, bool& flag)
            : ResponseProbe("hw response probe", u), published(flag)
        {
        }
        ~Watched() override
        {
            // The worker has to be stopped before the look at hasResult, or it could still publish
            // after the check.
            stopWorker();
            published = hasResult();
        }
        // A reference to the test's own variable, since the value is read after the probe is
        // destroyed.
        bool& published;
    };

    auto log = std::make_shared<qmtest::ProbeLog>();
    log->gatePort = 0;
    log->gateBlock = 2;
    const auto unit = qmtest::averageUnit(log);
    // Starts as true, so the test passes only if the destructor ran and wrote false.
    bool published = true;
    auto probe = std::make_unique<Watched>(unit, published);
    probe->request({0.5f, 0.5f}, 48000.0, false);
    ASSERT_TRUE(log->reached.wait(20000));
    // The release needs a second thread because probe.reset() blocks this one. The 50 ms give the
    // stop time to be requested while the port is still held.
    std::thread releaser(
        [&]
        {
            juce::Thread::sleep(50);
            log->release.signal();
        });
    probe.reset(); // waits in the stop until the port lets go
    releaser.join();
    EXPECT_FALSE(published);
    EXPECT_EQ(log->blocksAfterGate.load(), 0);
}

struct SettleCase
{
    double seconds;
    double rate;
    // seconds * rate / 256, rounded up: 0.3 s at 48000 is 14400 samples or 56.25 blocks, so 57.
    // One sample past a full block, 257, already costs a second block.
    int settleBlocks;
};

std::ostream& operator<<(std::ostream& os, const SettleCase& c)
{
    return os << c.seconds << " s at " << c.rate;
}

class ResponseProbeSettle : public testing::TestWithParam<SettleCase>
{
};

TEST_P(ResponseProbeSettle, RunsWholeBlocksOfSilenceBeforeTheCapture)
{
    const auto& c = GetParam();
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    const auto curve = ResponseProbe::measure(unit, {0.5f, 0.5f}, c.rate, never, c.seconds);
    EXPECT_EQ(curve.size(), 241u);
    EXPECT_EQ(log->blocks.load(), c.settleBlocks + ResponseProbe::captureBlocks);
}

// 0.3 s at 44100 Hz is 13230 samples, run as 52 blocks (13312 samples).
INSTANTIATE_TEST_SUITE_P(Blocks, ResponseProbeSettle,
                         testing::Values(SettleCase{0.3, 44100.0, 52}, SettleCase{0.3, 48000.0, 57},
                                         SettleCase{0.0, 48000.0, 0},
                                         SettleCase{256.0 / 48000.0, 48000.0, 1},
                                         SettleCase{257.0 / 48000.0, 48000.0, 2}));

class ResponseProbeAverage : public testing::TestWithParam<double>
{
};

TEST_P(ResponseProbeAverage, ReadsTheTwoTapAverageAtEveryPoint)
{
    const double rate = GetParam();
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    const auto curve = ResponseProbe::measure(unit, {0.5f, 0.5f}, rate, never, 0.3);
    ASSERT_EQ(curve.size(), 241u);
    for (int j = 0; j < 241; ++j)
    {
        const double hz = curve[static_cast<size_t>(j)].first;
        EXPECT_NEAR(hz, 20.0 * std::pow(1000.0, j / 240.0), 1e-3 * hz) << j;
        // The mean of a sample and the one before it has the magnitude |cos(w / 2)| with w = 2 pi
        // hz / rate; the gain of 1 adds nothing.
        const double expected =
            20.0 * std::log10(std::abs(std::cos(juce::MathConstants<double>::pi * hz / rate)));
        EXPECT_NEAR(dbAt(curve, j), expected, 0.01) << j << ": " << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResponseProbeAverage, testing::Values(44100.0, 48000.0, 96000.0));

TEST(ResponseProbe, CancelledBeforeTheFirstBlockGivesNothing)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    const auto unit = qmtest::averageUnit(log);
    EXPECT_TRUE(ResponseProbe::measure(
                    unit, {0.5f, 0.5f}, 48000.0, [] { return true; }, 0.3)
                    .empty());
    EXPECT_EQ(log->blocks.load(), 0);
}

TEST(ResponseProbe, ShortSnapshotIsCompletedWithDefaults)
{
    auto log = std::make_shared<qmtest::ProbeLog>();
    // Three parameters against an empty snapshot. The port reads values[0], so the missing values
    // have to be filled in before it is applied.
    const auto unit = qmtest::averageUnit(log, 3);
    const auto curve = ResponseProbe::measure(unit, {}, 48000.0, never, 0.0);
    ASSERT_EQ(curve.size(), 241u);
    EXPECT_NEAR(dbAt(curve, 0), 0.0f, 0.01f); // the default 0.5 is unity
}

TEST(ResponseProbe, UnitAtItsDefaultsReadsTheLineStageGainAt1k)
{
    const auto unit = ombrix::makeUnit();
    std::vector<float> defaults;
    for (const auto& spec : unit.params)
        defaults.push_back(qelmora::hw::defaultNormalised(spec));
    const auto curve = ResponseProbe::measure(unit, defaults, 48000.0, never, 0.3);
    ASSERT_EQ(curve.size(), 241u);
    // Point 136 lies at 20 * 1000^(136 / 240) = 20 * 10^1.7 Hz, the grid point next to 1 kHz.
    EXPECT_NEAR(curve[136].first, 1002.37f, 0.01f);
    EXPECT_NEAR(dbAt(curve, 136), 0.05f, 0.02f);
}

} // namespace
