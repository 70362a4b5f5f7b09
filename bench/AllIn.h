#pragma once

// The benchmarks' "all in": every band and filter in, the gains up, both bells and a hot input,
// as normalised parameter values. Our processor finds them by id, a host by the name it shows.
namespace qmbench
{
struct AllInValue
{
    const char* id;
    const char* name;
    float value;
};

inline constexpr AllInValue kAllIn[] = {
    {"filters", "Filters In", 1.0f},  {"hfBell", "HF Bell", 1.0f},
    {"lfBell", "LF Bell", 1.0f},      {"hfGain", "HF Gain", 0.65f},
    {"hmfGain", "HMF Gain", 0.65f},   {"lmfGain", "LMF Gain", 0.65f},
    {"lfGain", "LF Gain", 0.65f},     {"hpf", "High-Pass Filter", 0.3f},
    {"lpf", "Low-Pass Filter", 0.7f}, {"input", "Input", 0.6f},
};
} // namespace qmbench
