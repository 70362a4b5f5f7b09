#pragma once

// Test signals and measurements for the EQ engine and the unit port: steady sines measured after
// their transient, and reproducible noise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qmtest
{

constexpr double kTwoPi = 6.283185307179586476925;

// Reproducible white noise in -amplitude..amplitude (xorshift, the same on every platform).
inline std::vector<float> noise(int numSamples, float amplitude, std::uint32_t seed)
{
    std::vector<float> out(static_cast<size_t>(numSamples));
    std::uint32_t state = seed != 0 ? seed : 1u;
    for (auto& x : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double unit = static_cast<double>(state) / 4294967295.0; // 0..1
        x = static_cast<float>((2.0 * unit - 1.0) * amplitude);
    }
    return out;
}

// Sample n of a sine of integral frequency, with the phase reduced exactly.
inline double sineAt(double hz, double rate, long long n)
{
    const double cycles = std::fmod(hz * static_cast<double>(n), rate) / rate;
    return std::sin(kTwoPi * cycles);
}

// Amplitude of the hz component of y (whose sample 0 is sample `first` of the sine), over a
// window that holds a whole number of cycles.
inline double toneAmplitude(const std::vector<float>& y, double hz, double rate, long long first)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const long long n = first + static_cast<long long>(i);
        const double cycles = std::fmod(hz * static_cast<double>(n), rate) / rate;
        re += y[i] * std::cos(kTwoPi * cycles);
        im += y[i] * std::sin(kTwoPi * cycles);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(y.size());
}

// Gain in dB of a steady sine through `run` (called as run(left, right, n), in place, the same
// signal on both channels): half a second to settle, then one second measured on `channel`.
template <class Run>
double sineGainDb(Run&& run, double hz, double rate, double amplitude = 0.01, int channel = 0,
                  int blockSize = 512)
{
    const auto settle = static_cast<long long>(rate / 2);
    const auto window = static_cast<long long>(rate);
    std::vector<float> left(static_cast<size_t>(blockSize)), right(left.size());
    std::vector<float> measured;
    measured.reserve(static_cast<size_t>(window));
    for (long long start = 0; start < settle + window; start += blockSize)
    {
        const int n = static_cast<int>(std::min<long long>(blockSize, settle + window - start));
        for (int i = 0; i < n; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                static_cast<float>(amplitude * sineAt(hz, rate, start + i));
        run(left.data(), right.data(), n);
        const auto& out = channel == 0 ? left : right;
        for (int i = 0; i < n; ++i)
            if (start + i >= settle)
                measured.push_back(out[static_cast<size_t>(i)]);
    }
    return 20.0 * std::log10(toneAmplitude(measured, hz, rate, settle) / amplitude);
}

} // namespace qmtest
