/*
 * Measures the engine's gain on single sine tones and checks it against figures in dB, with one
 * table row per test. A row carries a function that alters the default settings; the test copies
 * the result into a fresh engine, resets it and measures at one frequency. Rows bring their own
 * rate, tone and tolerance, so a new case needs only a new row.
 */
#include "units/ombrix/BrovaEngine.h"

#include "tests/support/EngineOracle.h"
#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace
{

struct BandCase
{
    const char* name;
    double rate;
    // Runs after the rate is set and changes only what the case is about; the rest stays at its
    // default.
    std::function<void(brova::Settings&)> set;
    double hz;
    double expectedDb;
    double toleranceDb;
};

std::ostream& operator<<(std::ostream& os, const BandCase& c)
{
    return os << c.name;
}

class EngineBands : public testing::TestWithParam<BandCase>
{
};

TEST_P(EngineBands, SteadySineGain)
{
    const BandCase& c = GetParam();
    brova::Settings settings;
    settings.sampleRate = c.rate;
    c.set(settings);
    brova::Engine engine;
    engine.settings() = settings;
    engine.reset();
    const double db = qmtest::sineGainDb(
        [&engine](float* l, float* r, int n) { engine.processBlock(l, r, l, r, n); }, c.hz, c.rate);
    EXPECT_NEAR(db, c.expectedDb, c.toleranceDb);
}

// The mid-band line stage leaves +0.049 dB on top of every band.
const BandCase kBandCases[] = {
    {"HmfBoostAtItsCentre", 48000, [](auto& s) { s.hmfGainDb = 20; }, 3000, 20.049, 0.001},
    {"LmfCutAtItsCentre", 48000, [](auto& s) { s.lmfGainDb = -20; }, 500, -19.951, 0.001},
    {"LfBellBoostAtItsCentre", 48000,
     [](auto& s)
     {
         s.lfBell = 1;
         s.lfGainDb = 20;
     },
     120, 20.048, 0.001},
    {"LowPassAtItsCorner", 48000,
     [](auto& s)
     {
         // The corner costs about 3.01 dB, and the 0.049 dB of the line stage brings that to about
         // -2.96.
         s.filtersIn = 1;
         s.lpfHz = 1000;
     },
     1000, -2.963, 0.001},
    {"HighPassAtItsCorner", 48000,
     [](auto& s)
     {
         s.filtersIn = 1;
         s.hpfHz = 350;
     },
     350, -4.776, 0.001},
    {"HfShelfAtAQuarterOfItsFrequency", 48000,
     [](auto& s)
     {
         // At a quarter of 16 kHz the shelf has reached half of its 20 dB, hence 10 + 0.049.
         s.hfGainDb = 20;
         s.hfKHz = 16;
     },
     4000, 10.049, 0.001},
    // At twice the rate the bell keeps its shape up to the top of the band.
    {"HfBellBelowItsCentreAt44k", 44100,
     [](auto& s)
     {
         s.hfBell = 1;
         s.hfGainDb = 20;
         s.hfKHz = 16;
     },
     10000, 9.37, 0.01},
    {"HfBellNearNyquistAt44k", 44100,
     [](auto& s)
     {
         s.hfBell = 1;
         s.hfGainDb = 20;
         s.hfKHz = 16;
     },
     20000, 13.55, 0.01},
};

// GoogleTest accepts only letters, digits and underscores here, and the names must differ within
// the suite.
INSTANTIATE_TEST_SUITE_P(Engine, EngineBands, testing::ValuesIn(kBandCases),
                         [](const testing::TestParamInfo<BandCase>& param)
                         { return std::string(param.param.name); });

} // namespace
