#pragma once

// How one particular hardware unit differs from the nominal design: per-control factors for the
// EQ and the static output stage's per-channel gain and coupling corner. The table is compiled in
// and constant-initialised, so it can be read from any thread at any time.

namespace qelmora::unit
{

struct Entry
{
    static constexpr int numUnits = 4; // column 0 holds the neutral value, 1 to 3 the units

    const char* id;
    const char* kind;   // "eq.freq", "eq.gain", "eq.q", "static.gain" or "static.lf"
    const char* source; // origin of the figures; never read
    const char* note;   // human-readable label; never read
    int mode;           // 0: the figure multiplies the setting; otherwise it is added
    double linked[numUnits];
    double left[numUnits];
    double right[numUnits];

    double neutral() const noexcept { return mode == 0 ? 1.0 : 0.0; }
};

struct Table
{
    const char* name;
    const Entry* entries;
    int count;
    bool linked;
};

namespace tables
{

struct Ombrix
{
    static const Table table;
};

} // namespace tables

} // namespace qelmora::unit
