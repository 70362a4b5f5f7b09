/*
 * Turns the settings into one set of coefficients per block, then takes each sample through a line
 * stage with a nonlinearity, the optional filters and the low band at the base rate, the mid and
 * high bands at twice the rate, and a decimator back down. Filter memory lives per channel and
 * carries over from block to block, so a signal may be cut into blocks of any size. Call reset
 * before an unrelated signal. New settings take effect with the next block.
 */
#pragma once

// A deliberately plain transcription of the EQ engine's formulas, one sample and one channel at a
// time, with std::tanh, std::sin and a shifting decimator history. It shares nothing with the
// engine but its settings: tests hold the engine to it, and the benchmark races the engine against
// it.

#include "units/ombrix/BrovaEngine.h"

#include <cmath>

namespace qmtest
{

class EngineOracle
{
public:
    brova::Settings settings;

    // Clears filter memory, line stage and decimator history; the settings stay.
    void reset()
    {
        for (auto& c : channels)
            c = Channel{};
    }

    void processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int numSamples)
    {
        const Coeffs k = coefficients();
        for (int i = 0; i < numSamples; ++i)
        {
            // Both inputs are read before either output is written, so the output buffers may be
            // the input buffers.
            const double xl = inLeft[i];
            const double xr = inRight[i];
            outLeft[i] = static_cast<float>(processSample(channels[0], k, xl));
            outRight[i] = static_cast<float>(processSample(channels[1], k, xr));
        }
    }

private:
    static constexpr double pi = 3.14159265358979323846;

    // A state-variable filter with trapezoidal integrators; its output mixes input, band and low
    // parts by m0, m1 and m2. The default mix 1, 0, 0 passes the input through.
    struct Svf
    {
        double a1 = 0, a2 = 0, a3 = 0, m0 = 1, m1 = 0, m2 = 0;
        double ic1 = 0, ic2 = 0;

        // Here t is the warped frequency from tangent and k the damping, 1/Q. The weights choose
        // the response: 1, -k, -1 gives a high-pass and 0, 0, 1 a low-pass.
        void set(double t, double k, double n0, double n1, double n2)
        {
            a1 = 1.0 / (1.0 + t * (t + k));
            a2 = t * a1;
            a3 = t * a2;
            m0 = n0;
            m1 = n1;
            m2 = n2;
        }

        double step(double x)
        {
            const double d = x - ic2;
            const double band = std::fma(a2, d, a1 * ic1);
            const double low = std::fma(a3, d, std::fma(a2, ic1, ic2));
            // Band and low must both be computed from the old states before either state is
            // updated.
            ic1 = std::fma(2.0, band, -ic1);
            ic2 = std::fma(2.0, low, -ic2);
            return std::fma(m2, low, std::fma(m1, band, m0 * x));
        }

        // Leaves ic1 and ic2 alone. Assigning the whole struct would zero the filter's memory at
        // every sample.
        void copyCoefficients(const Svf& o)
        {
            a1 = o.a1;
            a2 = o.a2;
            a3 = o.a3;
            m0 = o.m0;
            m1 = o.m1;
            m2 = o.m2;
        }
    };

    struct Coeffs
    {
        double c, e, f, g, gIn, gOut;
        Svf hpf1, hpf2, lpf, lfShelf, lfBell, lmf, hmf, hfShelf, hfBell;
    };

    struct Channel
    {
        double negPrevIn = 0, prevOut = 0;
        Svf hpf1, hpf2, lpf, lfShelf, lfBell, lmf, hmf, hfShelf, hfBell;
        double history[65] = {};
    };

    // One half of a symmetric filter, with the centre tap last. The full set sums to about 1.
    static constexpr double halfTaps[33] = {
        0.0, -0.000016, 0.0, 0.000067, 0.0, -0.000189, 0.0, 0.000438, 0.0, -0.000891, 0.0, 0.001653,
        0.0, -0.002862, 0.0, 0.00469,  0.0, -0.007364, 0.0, 0.011189, 0.0, -0.016631, 0.0, 0.0245,
        0.0, -0.036479, 0.0, 0.056928, 0.0, -0.101933, 0.0, 0.316897, 0.5};

    // The formulas as written, with no stability limit: compare with the engine only where no
    // record's frequency comes near the Nyquist limit of its rate.
    static double tangent(double hz, double rate) { return std::tan(pi * hz / rate); }

    Coeffs coefficients() const
    {
        const brova::Settings& s = settings;
        const double fs = s.sampleRate;
        Coeffs k{};
        k.c = 8.55906911020498e-6 - 3.04370195311479e-5 * fs;
        k.e = 8.55906911020498e-6 + 3.04370195311479e-5 * fs;
        k.f = 8.17002051428657e-5 + 2.08316312457262e-5 * fs;
        k.g = 8.17002051428657e-5 - 2.08316312457262e-5 * fs;
        k.gIn = std::pow(10.0, s.inputDb / 20.0);
        k.gOut = std::pow(10.0, s.outputDb / 20.0);

        const double kHpf1 = 1.0 / 0.757;
        // The second high-pass is tuned 10 Hz below the first, so hpfHz has to stay above 10 for
        // its tangent to be positive.
        const double kHpf2 = 1.0 / 0.737;
        const double kLpf = 1.0 / 0.707;
        const double kShelf = 1.0 / 0.407;
        k.hpf1.set(tangent(s.hpfHz, fs), kHpf1, 1, -kHpf1, -1);
        k.hpf2.set(tangent(s.hpfHz - 10.0, fs), kHpf2, 1, -kHpf2, -1);
        k.lpf.set(tangent(s.lpfHz, fs), kLpf, 0, 0, 1);

        // Dividing by 40 gives the square root of the linear gain: 20 dB makes aLf 3.162 and aLf *
        // aLf 10, the gain the shelf reaches at DC.
        const double aLf = std::pow(10.0, s.lfGainDb / 40.0);
        k.lfShelf.set(tangent(2.25 * s.lfHz, fs) / std::sqrt(aLf), kShelf, 1, kShelf * (aLf - 1),
                      aLf * aLf - 1);
        const double kLfBell = 1.0 / (0.94 * aLf);
        // At the centre the band part is 1/k of the input, so this mix yields 1 + (A² - 1) = A²,
        // the full gain.
        k.lfBell.set(tangent(s.lfHz, fs), kLfBell, 1, kLfBell * (aLf * aLf - 1), 0);

        const double aLmf = std::pow(10.0, s.lmfGainDb / 40.0);
        // A higher lmfQ widens the bell: 0 gives a factor of 0.78, 1 gives 0.25. Boost narrows it
        // through aLmf.
        const double kLmf = 1.0 / ((0.78 - 0.53 * s.lmfQ) * aLmf);
        // Designed for 2 * fs because processSample steps this filter twice per input sample.
        k.lmf.set(tangent(s.lmfHz, 2 * fs), kLmf, 1, kLmf * (aLmf * aLmf - 1), 0);

        const double aHmf = std::pow(10.0, s.hmfGainDb / 40.0);
        const double kHmf = 1.0 / ((0.78 - 0.53 * s.hmfQ) * aHmf);
        k.hmf.set(tangent(s.hmfHz, 2 * fs), kHmf, 1, kHmf * (aHmf * aHmf - 1), 0);

        const double aHf = std::pow(10.0, s.hfGainDb / 40.0);
        // hfKHz is in kHz: a setting of 8 puts the shelf at 2000 Hz before the gain correction,
        // and the bell below at 8080 Hz.
        k.hfShelf.set(tangent(250.0 * s.hfKHz, 2 * fs) * std::sqrt(aHf), kShelf, aHf * aHf,
                      kShelf * (1 - aHf) * aHf, 1 - aHf * aHf);
        const double kHfBell = 1.0 / (0.94 * aHf);
        k.hfBell.set(tangent(1010.0 * s.hfKHz, 2 * fs), kHfBell, 1, kHfBell * (aHf * aHf - 1), 0);
        return k;
    }

    double processSample(Channel& ch, const Coeffs& k, double x) const
    {
        ch.hpf1.copyCoefficients(k.hpf1);
        ch.hpf2.copyCoefficients(k.hpf2);
        ch.lpf.copyCoefficients(k.lpf);
        ch.lfShelf.copyCoefficients(k.lfShelf);
        ch.lfBell.copyCoefficients(k.lfBell);
        ch.lmf.copyCoefficients(k.lmf);
        ch.hmf.copyCoefficients(k.hmf);
        ch.hfShelf.copyCoefficients(k.hfShelf);
        ch.hfBell.copyCoefficients(k.hfBell);

        // Line stage, nonlinearity, level restore.
        const double xd = x * k.gIn;
        const double y = std::fma(-k.g, ch.prevOut, std::fma(-k.e, -ch.negPrevIn, -k.c * xd)) / k.f;
        ch.negPrevIn = -xd;
        ch.prevOut = y;
        const double w = std::fma(1e-15, std::sin(y * y), std::fma(0.0006, std::tanh(y), y));
        // The line stage's gain nears 1.461 at high frequencies, which the constant brings back to
        // about 1.005. Dividing by gIn makes the input gain change the drive, not the level.
        double v = w * 0.6878599123088076 / k.gIn;

        // Base rate.
        if (settings.filtersIn != 0)
        {
            v = ch.hpf1.step(v);
            v = ch.lpf.step(v);
            v = ch.hpf2.step(v);
        }
        // Only the chosen filter runs; the other keeps its memory and resumes from it when
        // switched back.
        v = settings.lfBell != 0 ? ch.lfBell.step(v) : ch.lfShelf.step(v);

        // Twice the rate, on the pair (v, 0).
        double s1 = ch.hmf.step(ch.lmf.step(v));
        s1 = settings.hfBell != 0 ? ch.hfBell.step(s1) : ch.hfShelf.step(s1);
        // The zero must follow v through the same filters, as their states advance in time order.
        double s2 = ch.hmf.step(ch.lmf.step(0.0));
        s2 = settings.hfBell != 0 ? ch.hfBell.step(s2) : ch.hfShelf.step(s2);

        // Half-band decimator: centre H[31], pairs H[31 - k] + H[31 + k].
        double acc = halfTaps[32] * ch.history[31];
        for (int j = 1; j <= 31; ++j)
            acc = std::fma(halfTaps[32 - j], ch.history[31 - j] + ch.history[31 + j], acc);
        // Runs from the top down so that each value is moved before it is overwritten.
        for (int j = 64; j >= 2; --j)
            ch.history[j] = ch.history[j - 2];
        ch.history[1] = s1;
        ch.history[0] = s2;

        // The inserted zeros halve the level, and the 2.0 restores it.
        return 2.0 * acc * k.gOut;
    }

    Channel channels[2];
};

} // namespace qmtest
