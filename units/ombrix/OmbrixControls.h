#pragma once

// This unit's controls in one table, in ParamSpec order: what the host shows (id, name, range,
// default, texts) and how the port turns a normalised value into an engine setting (law, table
// row, setting). The parameter list and OmbrixPort::apply both read it, so a range changes here
// and only here.

#include "units/ombrix/BrovaEngine.h"

namespace ombrix
{

enum class Law
{
    linear, // bottom + span * v
    square, // bottom + span * v * v
    width,  // a width control: Q = kMidQTop - kMidQSpan * v; the engine keeps the control value
    onOff   // on from the middle up
};

struct Control
{
    const char* id = "";
    const char* name = "";
    Law law = Law::linear;
    double bottom = 0.0;   // the plain value at 0 (the parameter's minimum)
    double span = 1.0;     // what 1 adds (the maximum is bottom + span)
    double toEngine = 1.0; // engine units per plain unit: 1000 where the knob shows kHz
    int row = -1;          // the deviation-table row that bends the setting, or -1
    double brova::Settings::*setting = nullptr; // a continuous setting, or null
    int brova::Settings::*toggle = nullptr;     // a switch, or null

    float defaultValue = 0.0f;
    const char* unit = "";
    int decimals = 0;
    float skew = 1.0f;
    const char* help = "";
    const char* shortLabel = ""; // the five controls without a faceplate control have one
    const char* group = "";
    const char* onText = "";
};

// The unit's values in ParamSpec order.
enum ParamIndex
{
    kHfGain,
    kHfFreq,
    kHfBell,
    kHmfGain,
    kHmfFreq,
    kHmfQ,
    kLmfGain,
    kLmfFreq,
    kLmfQ,
    kLfFreq,
    kLfGain,
    kLfBell,
    kHpf,
    kLpf,
    kFilters,
    kInput,
    kOutput,
    kNumParams
};

// Three defaults are the floats a few steps off the round values, and must stay exactly those.
constexpr float kHfFreqDefault = 8.0000019073486328125f;
constexpr float kLmfFreqDefault = 0.5000007152557373046875f;
constexpr float kLfFreqDefault = 119.99997711181640625f;

namespace detail
{
using S = brova::Settings;

constexpr Control control(const char* id, const char* name, Law law, double bottom, double span,
                          const char* help)
{
    Control c;
    c.id = id;
    c.name = name;
    c.law = law;
    c.bottom = bottom;
    c.span = span;
    c.help = help;
    return c;
}

// A level in dB, linear over its range; band gains are bent by their row, levels are not.
constexpr Control decibels(const char* id, const char* name, double bottom, double span, int row,
                           double S::*setting, const char* help)
{
    Control c = control(id, name, Law::linear, bottom, span, help);
    c.row = row;
    c.setting = setting;
    c.unit = "dB";
    c.decimals = 1;
    return c;
}

constexpr Control gain(const char* id, const char* name, int row, double S::*setting,
                       const char* help)
{
    return decibels(id, name, -20.0, 40.0, row, setting, help);
}

constexpr Control frequency(const char* id, const char* name, Law law, double bottom, double span,
                            double toEngine, int row, double S::*setting, float defaultValue,
                            const char* unit, int decimals, float skew, const char* help)
{
    Control c = control(id, name, law, bottom, span, help);
    c.toEngine = toEngine;
    c.row = row;
    c.setting = setting;
    c.defaultValue = defaultValue;
    c.unit = unit;
    c.decimals = decimals;
    c.skew = skew;
    return c;
}

constexpr Control width(const char* id, const char* name, int row, double S::*setting,
                        const char* help)
{
    Control c = control(id, name, Law::width, 0.0, 100.0, help);
    c.row = row;
    c.setting = setting;
    c.defaultValue = 50.0f;
    c.unit = "%";
    return c;
}

constexpr Control onOff(const char* id, const char* name, int S::*toggle, const char* help)
{
    Control c = control(id, name, Law::onOff, 0.0, 1.0, help);
    c.toggle = toggle;
    return c;
}

constexpr Control level(const char* id, const char* name, double S::*setting, const char* help)
{
    return decibels(id, name, -24.0, 48.0, -1, setting, help);
}

constexpr Control offPanel(Control c, const char* shortLabel, const char* group,
                           const char* onText = "")
{
    c.shortLabel = shortLabel;
    c.group = group;
    c.onText = onText;
    return c;
}
} // namespace detail

// Rows of the unit's deviation table (OmbrixTable.cpp checks that each names its control).
inline constexpr Control kControls[kNumParams] = {
    detail::gain("hfGain", "HF Gain", 1, &brova::Settings::hfGainDb,
                 "Boosts or cuts the highs: air and sparkle up, harshness down."),
    detail::frequency("hfFreq", "HF Frequency", Law::linear, 1.5, 14.5, 1.0, 0,
                      &brova::Settings::hfKHz, kHfFreqDefault, "kHz", 2, 1.0f,
                      "Where the high band works, 1.5 to 16 kHz."),
    detail::onOff("hfBell", "HF Bell", &brova::Settings::hfBell,
                  "The high band as a bell around its frequency instead of a shelf."),
    detail::gain("hmfGain", "HMF Gain", 3, &brova::Settings::hmfGainDb,
                 "Boosts or cuts the upper mids: presence and bite."),
    detail::frequency("hmfFreq", "HMF Frequency", Law::linear, 0.6, 6.4, 1000.0, 2,
                      &brova::Settings::hmfHz, 3.0f, "kHz", 2, 1.0f,
                      "Where the upper-mid band works, 0.6 to 7 kHz."),
    detail::width("hmfQ", "HMF Q", 4, &brova::Settings::hmfQ,
                  "The upper-mid band's width: left narrow, right wide."),
    detail::gain("lmfGain", "LMF Gain", 6, &brova::Settings::lmfGainDb,
                 "Boosts or cuts the lower mids: body, or mud and boxiness."),
    detail::frequency("lmfFreq", "LMF Frequency", Law::square, 0.2, 2.3, 1000.0, 5,
                      &brova::Settings::lmfHz, kLmfFreqDefault, "kHz", 2, 0.5f,
                      "Where the lower-mid band works, 0.2 to 2.5 kHz."),
    detail::width("lmfQ", "LMF Q", 7, &brova::Settings::lmfQ,
                  "The lower-mid band's width: left narrow, right wide."),
    detail::frequency("lfFreq", "LF Frequency", Law::square, 30.0, 420.0, 1.0, 8,
                      &brova::Settings::lfHz, kLfFreqDefault, "Hz", 0, 0.5f,
                      "Where the low band works, 30 to 450 Hz."),
    detail::gain("lfGain", "LF Gain", 9, &brova::Settings::lfGainDb,
                 "Boosts or cuts the lows: weight and thump, or rumble."),
    detail::onOff("lfBell", "LF Bell", &brova::Settings::lfBell,
                  "The low band as a bell around its frequency instead of a shelf."),
    detail::offPanel(detail::frequency("hpf", "High-Pass Filter", Law::square, 16.0, 334.0, 1.0, 10,
                                       &brova::Settings::hpfHz, 16.0f, "Hz", 0, 0.5f,
                                       "Cuts the lows below it when the filters are in."),
                     "HPF", "filters"),
    detail::offPanel(detail::frequency("lpf", "Low-Pass Filter", Law::linear, 1.0, 19.0, 1000.0, 11,
                                       &brova::Settings::lpfHz, 20.0f, "kHz", 1, 1.0f,
                                       "Cuts the highs above it when the filters are in."),
                     "LPF", "filters"),
    detail::offPanel(detail::onOff("filters", "Filters In", &brova::Settings::filtersIn,
                                   "Puts the high-pass and low-pass filters in the path."),
                     "FILTERS", "filters", "IN"),
    detail::offPanel(detail::level("input", "Input", &brova::Settings::inputDb,
                                   "The level into the channel's line stage, put back "
                                   "afterwards: it changes the sound very little."),
                     "INPUT", "level"),
    detail::offPanel(
        detail::level("output", "Output", &brova::Settings::outputDb, "The level after the EQ."),
        "OUTPUT", "level"),
};

namespace detail
{
constexpr bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}
} // namespace detail

// The named indices must follow the table.
static_assert(detail::sameText(kControls[kHfGain].id, "hfGain") &&
                  detail::sameText(kControls[kHfFreq].id, "hfFreq") &&
                  detail::sameText(kControls[kHfBell].id, "hfBell") &&
                  detail::sameText(kControls[kHmfGain].id, "hmfGain") &&
                  detail::sameText(kControls[kHmfFreq].id, "hmfFreq") &&
                  detail::sameText(kControls[kHmfQ].id, "hmfQ") &&
                  detail::sameText(kControls[kLmfGain].id, "lmfGain") &&
                  detail::sameText(kControls[kLmfFreq].id, "lmfFreq") &&
                  detail::sameText(kControls[kLmfQ].id, "lmfQ") &&
                  detail::sameText(kControls[kLfFreq].id, "lfFreq") &&
                  detail::sameText(kControls[kLfGain].id, "lfGain") &&
                  detail::sameText(kControls[kLfBell].id, "lfBell") &&
                  detail::sameText(kControls[kHpf].id, "hpf") &&
                  detail::sameText(kControls[kLpf].id, "lpf") &&
                  detail::sameText(kControls[kFilters].id, "filters") &&
                  detail::sameText(kControls[kInput].id, "input") &&
                  detail::sameText(kControls[kOutput].id, "output"),
              "ParamIndex follows kControls");
static_assert(brova::kMidQTop - brova::kMidQSpan == 0.25, "the width law runs Q down to 0.25");

} // namespace ombrix
