/*
 * Pairs names with functions that edit engine settings, in two tables that tests and benchmarks
 * can loop over. An entry assigns only the fields it cares about and made() applies it to a copy
 * of a base, so whatever it leaves out comes from that base. The first table keeps to settings
 * where the plain formulas hold; the second goes to the ends of the ranges.
 */
#pragma once

// Named engine settings shared by the tests and the benchmarks.

#include "units/ombrix/BrovaEngine.h"

#include <functional>
#include <ostream>

namespace qmtest
{

struct NamedSettings
{
    // Not owned: the text must outlive the entry, as the string literals here do.
    const char* name;
    std::function<void(brova::Settings&)> set;

    // The base is taken by value, so the caller's settings stay unchanged. An entry that sets
    // sampleRate overrides the one in the base.
    brova::Settings made(brova::Settings base = {}) const
    {
        set(base);
        return base;
    }
};

// Lets a failed parameterised test print the entry's name.
inline std::ostream& operator<<(std::ostream& os, const NamedSettings& s)
{
    return os << s.name;
}

// From the defaults to every band and filter pushed hard; all stay where the frequency limit
// does not act, so the engine must follow the formulas as written.
inline const NamedSettings kOracleSettings[] = {
    {"Defaults", [](brova::Settings&) {}},
    {"EverythingIn",
     [](brova::Settings& s)
     {
         s.filtersIn = 1;
         s.hpfHz = 120;
         s.lpfHz = 9000;
         s.lfGainDb = 9;
         s.lmfGainDb = -7;
         s.lmfHz = 800;
         s.lmfQ = 0.9;
         s.hmfGainDb = 12;
         s.hmfHz = 4500;
         s.hmfQ = 0.1;
         s.hfGainDb = -15;
         s.hfKHz = 11;
         s.inputDb = 18;
         s.outputDb = -6;
     }},
    {"BellsAtTheTop",
     [](brova::Settings& s)
     {
         s.lfBell = 1;
         s.hfBell = 1;
         s.lfHz = 450;
         s.lfGainDb = 20;
         s.hfKHz = 16;
         s.hfGainDb = 20;
         s.hmfHz = 7000;
         s.hmfGainDb = -20;
         s.lmfHz = 2500;
         s.lmfGainDb = 20;
     }},
    {"FiltersAtTheirLimits",
     [](brova::Settings& s)
     {
         s.filtersIn = 1;
         s.hpfHz = 350;
         // At 44100 this is about 0.4497 of the rate, still short of the half where the oracle's
         // tangent has its pole.
         s.lpfHz = 19831.4;
         s.sampleRate = 44100;
         s.hfBell = 1;
         s.hfKHz = 16;
         s.hfGainDb = -20;
     }},
    {"HotInputAt96k",
     [](brova::Settings& s)
     {
         s.sampleRate = 96000;
         // 24 dB multiplies the signal by about 15.8 ahead of the nonlinearity.
         s.inputDb = 24;
         s.outputDb = 24;
         s.lfGainDb = -20;
         s.lfHz = 30;
         s.filtersIn = 1;
         s.hpfHz = 16;
         s.lpfHz = 20000;
     }},
};

// Leaves the band gains, bell switches and sample rate alone; the entries below call it first and
// then add theirs.
inline void everyBandAtItsTop(brova::Settings& s)
{
    s.filtersIn = 1;
    s.hpfHz = 350;
    s.lpfHz = 20000;
    s.lfHz = 450;
    s.lmfHz = 2500;
    s.hmfHz = 7000;
    s.hfKHz = 16;
    s.lmfQ = s.hmfQ = 1;
    s.inputDb = s.outputDb = 24;
}

// Every band and filter at the ends of its range, shelves and bells, boosts and cuts.
inline const NamedSettings kExtremeSettings[] = {
    {"TopShelvesBoosted",
     [](brova::Settings& s)
     {
         // The bell switches are not touched, so the shelves run only if the base has both at 0.
         everyBandAtItsTop(s);
         s.lfGainDb = s.lmfGainDb = s.hmfGainDb = s.hfGainDb = 20;
     }},
    {"TopBellsBoosted",
     [](brova::Settings& s)
     {
         everyBandAtItsTop(s);
         s.lfBell = s.hfBell = 1;
         s.lfGainDb = s.lmfGainDb = s.hmfGainDb = s.hfGainDb = 20;
     }},
    {"TopBellsCut",
     [](brova::Settings& s)
     {
         everyBandAtItsTop(s);
         s.lfBell = s.hfBell = 1;
         // At -20 dB the oracle's A is 0.316, which raises the damping and makes these bells
         // broad.
         s.lfGainDb = s.lmfGainDb = s.hmfGainDb = s.hfGainDb = -20;
     }},
    {"BottomBoosted",
     [](brova::Settings& s)
     {
         s.filtersIn = 1;
         s.hpfHz = 16;
         s.lpfHz = 1000;
         s.lfHz = 30;
         s.lmfHz = 200;
         s.hmfHz = 600;
         s.hfKHz = 1.5;
         s.lmfQ = s.hmfQ = 0;
         s.lfGainDb = s.lmfGainDb = s.hmfGainDb = s.hfGainDb = 20;
         // Low drive with high output: about 0.063 into the nonlinearity, then 15.8 at the end.
         s.inputDb = -24;
         s.outputDb = 24;
     }},
};

} // namespace qmtest
