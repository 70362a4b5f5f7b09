/*
 * Holds the figures by which each unit departs from the nominal settings, as one constant table
 * that the port looks up by row number. The EQ rows are multipliers around 1, and the two output
 * rows are laid out channel by channel. Checks at compile time tie the row order to the table of
 * controls, so a mismatch stops the build.
 */
#include "units/ombrix/OmbrixTable.h"

#include "units/ombrix/OmbrixControls.h"

namespace qelmora::unit
{

namespace
{

constexpr const char* kMeasured = "unit 1 bench measurement";

// Units 2 and 3 have not been measured: they hold the neutral value.
constexpr Entry eqRow(const char* id, const char* kind, const char* note, double figure)
{
    // Mode 0 multiplies: with the figure 0.99017, a nominal 10000 becomes 9901.7 before the port
    // clamps it. All three columns repeat the figure, as an EQ row doesn't tell left from right.
    return {id,
            kind,
            kMeasured,
            note,
            0,
            {1.0, figure, 1.0, 1.0},
            {1.0, figure, 1.0, 1.0},
            {1.0, figure, 1.0, 1.0}};
}

constexpr Entry kOmbrixEntries[] = {
    eqRow("hf_freq", "eq.freq", "hf freq", 0.99017),
    eqRow("hf_gain", "eq.gain", "hf gain", 1.00704),
    eqRow("hmf_freq", "eq.freq", "hmf freq", 1.01093),
    eqRow("hmf_gain", "eq.gain", "hmf gain", 0.99638),
    eqRow("hmf_q", "eq.q", "hmf q", 1.02424),
    eqRow("lmf_freq", "eq.freq", "lmf freq", 0.993),
    eqRow("lmf_gain", "eq.gain", "lmf gain", 0.99277),
    eqRow("lmf_q", "eq.q", "lmf q", 0.98984),
    eqRow("lf_freq", "eq.freq", "lf freq", 0.99233),
    eqRow("lf_gain", "eq.gain", "lf gain", 0.99769),
    eqRow("hpf_freq", "eq.freq", "hpf freq", 1.00379),
    eqRow("lpf_freq", "eq.freq", "lpf freq", 0.99157),
    {"output_gain",
     "static.gain",
     kMeasured,
     "output (always on)",
     1,
     {0.0, -0.001, 0.0, 0.0},
     {0.0, 0.003, 0.0, 0.0},
     {0.0, 0.0, 0.0, 0.0}},
    {"output_coupling",
     "static.lf",
     kMeasured,
     "output coupling (always on)",
     5,
     {0.0, 1.1697, 0.0, 0.0},
     {0.0, 1.208, 0.0, 0.0},
     {0.0, 1.2065, 0.0, 0.0}},
};

constexpr int kOmbrixCount = static_cast<int>(sizeof(kOmbrixEntries) / sizeof(kOmbrixEntries[0]));
static_assert(kOmbrixCount == 14, "the port reads the rows by fixed index");

// A row names its control: "hf_freq" for hfFreq, "hpf_freq" for hpf.
constexpr bool namesControl(const char* row, const char* control)
{
    for (; *control != '\0'; ++control)
    {
        if (*control >= 'A' && *control <= 'Z')
        {
            // A capital stands for an underscore and its small letter: the F of "hfFreq" must meet
            // "_f". If the row ends early, its terminator fails the comparison and nothing past it
            // is read.
            if (*row++ != '_' || *row++ != *control - 'A' + 'a')
                return false;
        }
        else if (*row++ != *control)
            return false;
    }
    // The row may go on only with a new word, so "hpf" accepts "hpf_freq".
    return *row == '\0' || *row == '_';
}

constexpr bool rowsNameTheirControls()
{
    // A negative row means the control has no table row. The upper bound is tested before the
    // entry is read.
    for (const auto& c : ombrix::kControls)
        if (c.row >= 0 && (c.row >= kOmbrixCount || !namesControl(kOmbrixEntries[c.row].id, c.id)))
            return false;
    return true;
}
static_assert(rowsNameTheirControls(), "each control's row is the row of that control");

} // namespace

const Table tables::Ombrix::table{"Ombrix", kOmbrixEntries, kOmbrixCount, false};

} // namespace qelmora::unit
