#pragma once

// The engine's per-sample work, written once over a tiny SIMD vocabulary and built twice: by
// BrovaEngine.cpp with portable lanes (std::fma per lane) and by BrovaEngineFma.cpp with SSE/AVX
// registers and hardware FMA. Every step is the same sequence of correctly rounded operations in
// both builds, so their outputs are bit-identical.
//
// Include this only from those two files, and instantiate it only with lane types local to the
// including file (an anonymous namespace): template instances then have internal linkage, and the
// linker can never hand the FMA build of a function to a processor without FMA.
//
// A lane type S<N> (N = 2 or 4 doubles) provides, per lane:
//   V splat(double); V load(const double*); void store(double*, V);
//   add, sub, mul, div; fma(a, b, c) = a * b + c rounded once; neg, abs (sign bit only);
//   maxOf(a, b) = a > b ? a : b; less(a, b) -> mask; select(mask, a, b); keep(mask, a) = mask ? a : +0;
//   withSignOf(magnitude, source); flipSign(a, signMask);
//   signOfParity(x + 1.5 * 2^52) -> sign bit set for an odd integer x;
//   pow2(n + 1.5 * 2^52) -> 2^n for an integer n in the normal range.
// S<2> also loads a frame from two float channels; S<4> stores two frames to them.
//
// One block runs in passes of up to kChunk frames: the line stage (a first-order recurrence, two
// channels per register), the nonlinearity (two frames per register), the band records (two
// channels per register, one frame after another), then the decimator (two outputs per register).

#include "units/ombrix/BrovaEngine.h"

namespace brova::kernel
{

// 0.0006 * tanh and 1e-15 * sin are tiny next to the signal, so these approximations are accurate
// far beyond what can reach a float output (relative errors about 1e-11 and 1e-7 respectively).
namespace approx
{
constexpr double kMagic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

constexpr double kTanhSeriesLimit = 0.125;
constexpr double kTanhC3 = -1.0 / 3.0;
constexpr double kTanhC5 = 2.0 / 15.0;
constexpr double kTanhC7 = -17.0 / 315.0;
constexpr double kTanhC9 = 62.0 / 2835.0;
constexpr double kExpFloor = -40.0; // exp(-40) no longer changes tanh in double
constexpr double kLog2e = 1.4426950408889634;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kExpC[] = {1.0,
                            1.0,
                            1.0 / 2.0,
                            1.0 / 6.0,
                            1.0 / 24.0,
                            1.0 / 120.0,
                            1.0 / 720.0,
                            1.0 / 5040.0,
                            1.0 / 40320.0,
                            1.0 / 362880.0,
                            1.0 / 3628800.0};

constexpr double kSinLimit = 1099511627776.0; // 2^40: above it the term is taken as 0
constexpr double kInvPi = 0.31830988618379067154;
constexpr double kPiHi = 3.14159265358979311600;
constexpr double kPiLo = 1.22464679914735317723e-16;
constexpr double kSinC3 = -1.0 / 6.0;
constexpr double kSinC5 = 1.0 / 120.0;
constexpr double kSinC7 = -1.0 / 5040.0;
constexpr double kSinC9 = 1.0 / 362880.0;
constexpr double kSinC11 = -1.0 / 39916800.0;

constexpr double kTanhWeight = 0.0006;
constexpr double kSinWeight = 1e-15;
} // namespace approx

constexpr double kRestore = 0.6878599123088076; // 10^(-3.25/20)

template <class L>
typename L::V tanhApprox(typename L::V y) noexcept
{
    using namespace approx;
    const auto a = L::abs(y);

    // Odd series near zero, where 1 - exp(-2a) would cancel.
    const auto y2 = L::mul(y, y);
    auto q = L::fma(y2, L::splat(kTanhC9), L::splat(kTanhC7));
    q = L::fma(y2, q, L::splat(kTanhC5));
    q = L::fma(y2, q, L::splat(kTanhC3));
    const auto series = L::fma(L::mul(y, y2), q, y);

    // (1 - e) / (1 + e) with e = exp(-2a) = 2^n * exp(r).
    const auto t = L::maxOf(L::mul(L::splat(-2.0), a), L::splat(kExpFloor));
    const auto nd = L::add(L::mul(t, L::splat(kLog2e)), L::splat(kMagic));
    const auto n = L::sub(nd, L::splat(kMagic));
    auto r = L::fma(L::neg(n), L::splat(kLn2Hi), t);
    r = L::fma(L::neg(n), L::splat(kLn2Lo), r);
    auto p = L::splat(kExpC[10]);
    for (int i = 9; i >= 0; --i)
        p = L::fma(p, r, L::splat(kExpC[i]));
    const auto e = L::mul(p, L::pow2(nd));
    const auto one = L::splat(1.0);
    const auto far = L::withSignOf(L::div(L::sub(one, e), L::add(one, e)), y);

    return L::select(L::less(a, L::splat(kTanhSeriesLimit)), series, far);
}

// sin(z) for z = y * y >= 0.
template <class L>
typename L::V sinApprox(typename L::V z) noexcept
{
    using namespace approx;
    const auto zc = L::keep(L::less(z, L::splat(kSinLimit)), z);
    const auto kd = L::add(L::mul(zc, L::splat(kInvPi)), L::splat(kMagic));
    const auto k = L::sub(kd, L::splat(kMagic));
    auto r = L::fma(L::neg(k), L::splat(kPiHi), zc);
    r = L::fma(L::neg(k), L::splat(kPiLo), r);
    const auto r2 = L::mul(r, r);
    auto q = L::fma(r2, L::splat(kSinC11), L::splat(kSinC9));
    q = L::fma(r2, q, L::splat(kSinC7));
    q = L::fma(r2, q, L::splat(kSinC5));
    q = L::fma(r2, q, L::splat(kSinC3));
    const auto s = L::fma(L::mul(r, r2), q, r);
    return L::flipSign(s, L::signOfParity(kd)); // sin(r + k pi) = (-1)^k sin(r)
}

template <template <int> class S>
void lineStagePass(Block& b, const float* inL, const float* inR, int len) noexcept
{
    using P = S<2>;
    const auto negC = P::splat(b.negC);
    const auto e = P::splat(b.e);
    const auto negG = P::splat(b.negG);
    const auto f = P::splat(b.f);
    const auto gIn = P::splat(b.gIn);
    auto negPrevIn = P::load(b.negPrevIn);
    auto prevOut = P::load(b.prevOut);
    for (int i = 0; i < len; ++i)
    {
        const auto xd = P::mul(P::loadFrame(inL, inR, i), gIn);
        const auto acc = P::fma(negG, prevOut, P::fma(e, negPrevIn, P::mul(negC, xd)));
        const auto y = P::div(acc, f);
        P::store(b.u + 2 * i, y);
        negPrevIn = P::neg(xd);
        prevOut = y;
    }
    P::store(b.negPrevIn, negPrevIn);
    P::store(b.prevOut, prevOut);
}

// y -> w = y + 0.0006 tanh(y) + 1e-15 sin(y^2) -> u = w * restore / gIn, two frames at a time.
template <template <int> class S>
void nonlinearityPass(Block& b, int len) noexcept
{
    using Q = S<4>;
    const auto restore = Q::splat(kRestore);
    const auto gIn = Q::splat(b.gIn);
    for (int i = 0; i < len; i += 2)
    {
        double* at = b.u + 2 * i;
        const auto y = Q::load(at);
        const auto th = tanhApprox<Q>(y);
        const auto sn = sinApprox<Q>(Q::mul(y, y));
        const auto w = Q::fma(Q::splat(approx::kSinWeight), sn,
                              Q::fma(Q::splat(approx::kTanhWeight), th, y));
        Q::store(at, Q::div(Q::mul(w, restore), gIn));
    }
}

template <class P>
typename P::V svf(const Coeffs& c, double* ic1Mem, double* ic2Mem, typename P::V x) noexcept
{
    const auto ic1 = P::load(ic1Mem);
    const auto ic2 = P::load(ic2Mem);
    const auto a2 = P::splat(c.a2);
    const auto d = P::sub(x, ic2);
    const auto band = P::fma(a2, d, P::mul(P::splat(c.a1), ic1));
    const auto low = P::fma(P::splat(c.a3), d, P::fma(a2, ic1, ic2));
    const auto two = P::splat(2.0);
    P::store(ic1Mem, P::fma(two, band, P::neg(ic1)));
    P::store(ic2Mem, P::fma(two, low, P::neg(ic2)));
    return P::fma(P::splat(c.m2), low, P::fma(P::splat(c.m1), band, P::mul(P::splat(c.m0), x)));
}

// The same step for a stuffed zero: the x terms drop out exactly (up to the sign of a zero).
template <class P>
typename P::V svfZero(const Coeffs& c, double* ic1Mem, double* ic2Mem) noexcept
{
    const auto ic1 = P::load(ic1Mem);
    const auto ic2 = P::load(ic2Mem);
    const auto a2 = P::splat(c.a2);
    const auto d = P::neg(ic2);
    const auto band = P::fma(a2, d, P::mul(P::splat(c.a1), ic1));
    const auto low = P::fma(P::splat(c.a3), d, P::fma(a2, ic1, ic2));
    const auto two = P::splat(2.0);
    P::store(ic1Mem, P::fma(two, band, P::neg(ic1)));
    P::store(ic2Mem, P::fma(two, low, P::neg(ic2)));
    return P::fma(P::splat(c.m2), low, P::mul(P::splat(c.m1), band));
}

template <template <int> class S, bool filtersIn>
void bandPass(Block& b, int len) noexcept
{
    using P = S<2>;
    for (int i = 0; i < len; ++i)
    {
        auto v = P::load(b.u + 2 * i);
        if constexpr (filtersIn)
        {
            v = svf<P>(b.stage[kStageHpf1], b.ic1[kStageHpf1], b.ic2[kStageHpf1], v);
            v = svf<P>(b.stage[kStageLpf], b.ic1[kStageLpf], b.ic2[kStageLpf], v);
            v = svf<P>(b.stage[kStageHpf2], b.ic1[kStageHpf2], b.ic2[kStageHpf2], v);
        }
        v = svf<P>(b.stage[kStageLf], b.ic1[kStageLf], b.ic2[kStageLf], v);

        auto s1 = svf<P>(b.stage[kStageLmf], b.ic1[kStageLmf], b.ic2[kStageLmf], v);
        auto s2 = svfZero<P>(b.stage[kStageLmf], b.ic1[kStageLmf], b.ic2[kStageLmf]);
        s1 = svf<P>(b.stage[kStageHmf], b.ic1[kStageHmf], b.ic2[kStageHmf], s1);
        s2 = svf<P>(b.stage[kStageHmf], b.ic1[kStageHmf], b.ic2[kStageHmf], s2);
        s1 = svf<P>(b.stage[kStageHf], b.ic1[kStageHf], b.ic2[kStageHf], s1);
        s2 = svf<P>(b.stage[kStageHf], b.ic1[kStageHf], b.ic2[kStageHf], s2);
        P::store(b.s1 + 2 * (kS1History + i), s1);
        P::store(b.s2 + 2 * (kS2History + i), s2);
    }
}

// Output i centres on the first sample of the pair 16 frames back; the zero taps are skipped,
// which leaves only second samples around the centre. Sums run from the centre outward.
template <template <int> class S>
void decimatePass(Block& b, float* outL, float* outR, int len) noexcept
{
    using Q = S<4>;
    constexpr int lag = kS1History - Engine::kLatency; // s1 frame of output 0
    constexpr int near = kS2History - kTapPairs;      // s2 frames of output 0, centre outward
    constexpr int farBack = kS2History - kTapPairs - 1;
    const auto centreTap = Q::splat(b.centreTap);
    const auto two = Q::splat(2.0);
    const auto gOut = Q::splat(b.gOut);
    for (int i = 0; i < len; i += 2)
    {
        auto acc = Q::mul(centreTap, Q::load(b.s1 + 2 * (lag + i)));
        for (int m = 0; m < kTapPairs; ++m)
        {
            const auto newer = Q::load(b.s2 + 2 * (near + i + m));
            const auto older = Q::load(b.s2 + 2 * (farBack + i - m));
            acc = Q::fma(Q::splat(b.taps[m]), Q::add(newer, older), acc);
        }
        Q::storeFrames(outL, outR, i, Q::mul(Q::mul(two, acc), gOut), i + 1 < len);
    }
}

template <template <int> class S>
void shiftHistories(Block& b, int len) noexcept
{
    for (int j = 0; j < 2 * kS2History; ++j)
        b.s2[j] = b.s2[j + 2 * len];
    for (int j = 0; j < 2 * kS1History; ++j)
        b.s1[j] = b.s1[j + 2 * len];
}

template <template <int> class S>
void runBlock(Block& b, const float* inL, const float* inR, float* outL, float* outR,
              int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int len = numSamples - start < kChunk ? numSamples - start : kChunk;
        lineStagePass<S>(b, inL + start, inR + start, len);
        nonlinearityPass<S>(b, len);
        if (b.filtersIn != 0)
            bandPass<S, true>(b, len);
        else
            bandPass<S, false>(b, len);
        decimatePass<S>(b, outL + start, outR + start, len);
        shiftHistories<S>(b, len);
    }
}

} // namespace brova::kernel
