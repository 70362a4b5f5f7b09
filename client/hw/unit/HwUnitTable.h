#pragma once

// A unit's deviation table: how one particular hardware unit differs from the nominal design,
// row by row (per-control factors or offsets, and the static output stage's figures). Each unit
// declares its own rows; tables are compiled in and constant-initialised, so they can be read
// from any thread at any time.

#include <cstring>

namespace qelmora::unit
{

struct Entry
{
    static constexpr int numUnits = 4; // column 0 holds the neutral value, 1 to 3 the units

    enum class Column
    {
        linked, // one figure for both channels
        left,
        right
    };

    const char* id;
    const char* kind;   // "eq.freq", "eq.gain", "eq.q", "static.gain" or "static.lf"
    const char* source; // origin of the figures; never read
    const char* note;   // human-readable label; never read
    int mode;           // 0: the figure multiplies the setting; otherwise it is added
    double linked[numUnits];
    double left[numUnits];
    double right[numUnits];

    double neutral() const noexcept { return mode == 0 ? 1.0 : 0.0; }

    // The figure of a unit (1 to numUnits - 1) in one column; the neutral value for any other.
    double figure(int unit, Column column) const noexcept
    {
        if (unit < 1 || unit >= numUnits)
            return neutral();
        switch (column)
        {
        case Column::linked:
            return linked[unit];
        case Column::left:
            return left[unit];
        case Column::right:
            return right[unit];
        }
        return neutral();
    }
};

struct Table
{
    const char* name;
    const Entry* entries;
    int count;
    bool linked;

    // The row at an index, or null past either end.
    const Entry* row(int index) const noexcept
    {
        return index >= 0 && index < count ? entries + index : nullptr;
    }

    // Index of the first row of a kind, or -1.
    int find(const char* kind) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (entries[i].kind != nullptr && std::strcmp(entries[i].kind, kind) == 0)
                return i;
        return -1;
    }
};

} // namespace qelmora::unit
