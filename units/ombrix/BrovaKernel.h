#pragma once

// The engine's per-sample work, written once over a tiny SIMD vocabulary and built twice: by
// BrovaEngine.cpp with portable lanes (our own correctly rounded fused multiply-add per lane) and
// by BrovaEngineFma.cpp with SSE/AVX registers and hardware FMA. Every step is the same sequence of
// correctly rounded operations in both builds, so their outputs are bit-identical.
//
// Include this only from those two files, with lane types local to the including file. Every
// function here is static: the compiler may give instances over a template template argument
// weak linkage even when that argument lives in an anonymous namespace, and the linker could then
// merge the two builds and hand the FMA one to a processor without FMA.
//
// A lane type S<N> (N = 2 or 4 doubles) provides, per lane:
//   V splat(double); V load(const double*); void store(double*, V);
//   add, sub, mul, div; fma(a, b, c) = a * b + c, fms(a, b, c) = a * b - c and
//   fnma(a, b, c) = c - a * b, each rounded once; neg, abs (sign bit only);
//   maxOf(a, b) = a > b ? a : b; less(a, b) -> mask; notAtMost(a, b) -> mask of !(a <= b), set
//   for a NaN; either(mask, mask); select(mask, a, b); keep(mask, a) = mask ? a :
//   +0; withSignOf(magnitude, source); flipSign(a, signMask); signOfParity(x + 1.5 * 2^52) -> sign
//   bit set for an odd integer x; pow2(n + 1.5 * 2^52) -> 2^n for an integer n in the normal range.
// S<4> says whether two sums side by side pay (kPairedSums: in registers yes, through library
// calls no). S<2> also loads a frame from two float channels and stores one (loadFrame,
// storeFrame); S<4> combines two S<2> values into one (combine, lowHalf, highHalf), rounds each
// lane to float and back (throughFloat) and stores two frames, or four from two values, to the
// float channels (storeFrames, storeFourFrames).
//
// A block runs in passes of up to kChunk frames: the line stage with the nonlinearity, the band
// records, then the decimator. Separate passes keep each loop's dependency chains short enough
// for the processor to overlap many frames.

#include "units/ombrix/BrovaEngine.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The whole pass must become one loop body: a call inside it would spill every register.
#if defined(__GNUC__) || defined(__clang__)
#define BROVA_KERNEL_INLINE static inline __attribute__((always_inline))
#define BROVA_KERNEL_INLINE_MEMBER inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define BROVA_KERNEL_INLINE static __forceinline
#define BROVA_KERNEL_INLINE_MEMBER __forceinline
#else
#define BROVA_KERNEL_INLINE static inline
#define BROVA_KERNEL_INLINE_MEMBER inline
#endif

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
constexpr double kExpC[] = {
    1.0,         1.0,          1.0 / 2.0,     1.0 / 6.0,      1.0 / 24.0,     1.0 / 120.0,
    1.0 / 720.0, 1.0 / 5040.0, 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0};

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

// tanh in two halves, so that a caller can issue the second, with its division, once the first
// has finished.
template <class L> struct TanhParts
{
    typename L::V y, useSeries, series, e;
};

template <class L> BROVA_KERNEL_INLINE TanhParts<L> tanhStart(typename L::V y) noexcept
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
    // Estrin's scheme: its chain of dependent steps is under half as long as Horner's, which
    // kept the processor's queues full of waiting work.
    const auto c = [](int i) { return L::splat(kExpC[i]); };
    const auto r2 = L::mul(r, r);
    const auto r4 = L::mul(r2, r2);
    const auto r8 = L::mul(r4, r4);
    const auto p03 = L::fma(L::fma(c(3), r, c(2)), r2, L::fma(c(1), r, c(0)));
    const auto p47 = L::fma(L::fma(c(7), r, c(6)), r2, L::fma(c(5), r, c(4)));
    const auto p810 = L::fma(c(10), r2, L::fma(c(9), r, c(8)));
    const auto p = L::fma(p810, r8, L::fma(p47, r4, p03));
    return {y, L::less(a, L::splat(kTanhSeriesLimit)), series, L::mul(p, L::pow2(nd))};
}

template <class L> BROVA_KERNEL_INLINE typename L::V tanhFinish(const TanhParts<L>& t) noexcept
{
    const auto one = L::splat(1.0);
    const auto far = L::withSignOf(L::div(L::sub(one, t.e), L::add(one, t.e)), t.y);
    return L::select(t.useSeries, t.series, far);
}

// sin(z) for z = y * y >= 0.
template <class L> BROVA_KERNEL_INLINE typename L::V sinApprox(typename L::V z) noexcept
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

template <class P> struct SvfState
{
    typename P::V ic1, ic2;
};

// The step works on twice band and twice low: a1, a2, a3 are kept doubled and m1, m2 halved.
// Scaling by 2 is exact, so every rounded result is the same as in the plain step (outside the
// subnormal range), while the two state updates become subtractions, which leaves the
// multiply-add units free for the rest.
template <class P> struct SvfCoeffs
{
    typename P::V a1x2, a2x2, a3x2, m0, m1h, m2h;

    explicit SvfCoeffs(const Coeffs& c) noexcept
        : a1x2(P::splat(2.0 * c.a1)), a2x2(P::splat(2.0 * c.a2)), a3x2(P::splat(2.0 * c.a3)),
          m0(P::splat(c.m0)), m1h(P::splat(0.5 * c.m1)), m2h(P::splat(0.5 * c.m2))
    {
    }
};

// One trapezoidal state-variable step. A bell (m0 = 1, m2 = 0) drops the terms that are exactly
// x and 0 in its output; a stuffed zero drops the x terms. Both change nothing but the sign of a
// zero result.
template <class P, bool bell>
BROVA_KERNEL_INLINE typename P::V svf(const SvfCoeffs<P>& c, SvfState<P>& s,
                                      typename P::V x) noexcept
{
    const auto d = P::sub(x, s.ic2);
    const auto band2 = P::fma(c.a2x2, d, P::mul(c.a1x2, s.ic1));
    const auto low2 = P::fma(c.a3x2, d, P::fma(c.a2x2, s.ic1, P::add(s.ic2, s.ic2)));
    s.ic1 = P::sub(band2, s.ic1);
    s.ic2 = P::sub(low2, s.ic2);
    if constexpr (bell)
        return P::fma(c.m1h, band2, x);
    else
        return P::fma(c.m2h, low2, P::fma(c.m1h, band2, P::mul(c.m0, x)));
}

template <class P, bool bell>
BROVA_KERNEL_INLINE typename P::V svfZero(const SvfCoeffs<P>& c, SvfState<P>& s) noexcept
{
    const auto band2 = P::fnma(c.a2x2, s.ic2, P::mul(c.a1x2, s.ic1));
    const auto low2 = P::fnma(c.a3x2, s.ic2, P::fma(c.a2x2, s.ic1, P::add(s.ic2, s.ic2)));
    s.ic1 = P::sub(band2, s.ic1);
    s.ic2 = P::sub(low2, s.ic2);
    if constexpr (bell)
        return P::mul(c.m1h, band2);
    else
        return P::fma(c.m2h, low2, P::mul(c.m1h, band2));
}

// The output stage's coupling high-pass, both channels in one register, one frame after another
// (y = b0 x + s, s = b1 x - a1 y), then its gain. Its recurrence is a chain of dependent steps,
// so it runs beside other work: the next chunk's line stage, or for a block's last chunk the
// decimator's sums, which would otherwise wait for it.
template <class P> struct HighPass
{
    typename P::V b0, b1, a1, gain, state, last;

    explicit HighPass(const Block& b) noexcept
        : b0(P::load(b.hpB0)), b1(P::load(b.hpB1)), a1(P::load(b.hpA1)), gain(P::load(b.outGain)),
          state(P::load(b.hpState)), last(P::load(b.hpLast))
    {
    }

    // Frame i of a chunk whose inputs wait in b.pending: its output, before the gain, takes
    // the input's place there (see writeOut).
    BROVA_KERNEL_INLINE_MEMBER void stepInPlace(Block& b, int i) noexcept
    {
        P::store(b.pending + 2 * i, advance(P::load(b.pending + 2 * i)));
    }

    BROVA_KERNEL_INLINE_MEMBER void step(typename P::V x, float* outL, float* outR, int i) noexcept
    {
        P::storeFrame(outL, outR, i, P::mul(advance(x), gain));
    }

    void save(Block& b) const noexcept
    {
        P::store(b.hpState, state);
        P::store(b.hpLast, last);
    }

private:
    // Rounded step by step as the framework's filter does, so that the two stay bit-identical.
    BROVA_KERNEL_INLINE_MEMBER typename P::V advance(typename P::V x) noexcept
    {
        last = P::add(P::mul(b0, x), state);
        state = P::sub(P::mul(b1, x), P::mul(a1, last));
        return last;
    }
};

// The gain and the float channels for the first n frames that stepInPlace left in b.pending, four
// frames at a time: one store a channel where each frame took two.
template <template <int> class S>
BROVA_KERNEL_INLINE void writeOut(const Block& b, float* outL, float* outR, int n) noexcept
{
    using Q = S<4>;
    const auto gain = Q::load(b.outGain);
    const auto frames = [&](int i) { return Q::mul(Q::load(b.pending + 2 * i), gain); };
    int i = 0;
    for (; i + 3 < n; i += 4)
        Q::storeFourFrames(outL, outR, i, frames(i), frames(i + 2));
    for (; i < n; i += 2)
        Q::storeFrames(outL, outR, i, frames(i), i + 1 < n);
}

// What the previous chunk left for the high-pass: its outputs, written during this pass.
struct Pending
{
    float* left = nullptr;
    float* right = nullptr;
    int len = 0;
};

// The line stage and the nonlinearity, two channels per register: the recurrence advances one
// frame at a time, a short chain, while the nonlinearity works on two frames at once. Writes u,
// the base-rate filters' input, for the whole pass.
template <template <int> class S, bool highPass>
static void linePass(Block& b, const float* inL, const float* inR, int len,
                     const Pending& job) noexcept
{
    using P = S<2>;
    using Q = S<4>;

    // The recurrence's coefficients come divided by f, so its chain is one multiply-add a frame
    // where the division made it about four times as long.
    const auto xCoeff = P::splat(b.lineX);
    const auto prevInCoeff = P::splat(b.linePrevIn);
    const auto prevOutCoeff = P::splat(b.linePrevOut);
    const auto gIn = P::splat(b.gIn);
    const auto outScale = Q::splat(b.shapeScale);
    const auto tanhWeight = Q::splat(approx::kTanhWeight);
    const auto sinWeight = Q::splat(approx::kSinWeight);
    auto negPrevIn = P::load(b.negPrevIn);
    auto prevOut = P::load(b.prevOut);

    const auto lineStep = [&](int i) noexcept
    {
        const auto xd = P::mul(P::loadFrame(inL, inR, i), gIn);
        const auto y =
            P::fma(prevOutCoeff, prevOut, P::fma(prevInCoeff, negPrevIn, P::mul(xCoeff, xd)));
        negPrevIn = P::neg(xd);
        prevOut = y;
        return y;
    };

    // y -> w = y + 0.0006 tanh(y) + 1e-15 sin(y^2) -> u = w * restore / gIn, in two halves: all
    // up to the tanh's division, then the division and the rest.
    struct Half
    {
        TanhParts<Q> th;
        typename Q::V sn;
    };
    const auto shapeStart = [&](typename Q::V y) noexcept {
        return Half{tanhStart<Q>(y), sinApprox<Q>(Q::mul(y, y))};
    };
    const auto shapeFinish = [&](const Half& h) noexcept
    {
        const auto w = Q::fma(sinWeight, h.sn, Q::fma(tanhWeight, tanhFinish<Q>(h.th), h.th.y));
        return Q::mul(w, outScale);
    };

    // A pending chunk is always whole (only a block's last chunk can be shorter, and it runs its
    // own high-pass), so every frame of this pass has its high-pass frame.
    HighPass<P> hp(b);
    const auto highPassStep = [&](int i) noexcept
    {
        if constexpr (highPass)
            hp.stepInPlace(b, i);
    };

    // The nonlinearity's first half runs one pair of frames behind the recurrence and its second
    // half one pair behind that: each half's inputs are ready when it is issued, so neither
    // queues behind a long chain, and no chain the processor must wait on to retire is longer
    // than one half.
    int i = 0;
    auto behind = Q::splat(0.0);
    Half started{};
    for (; i + 1 < len; i += 2)
    {
        const auto y0 = lineStep(i);
        const auto y1 = lineStep(i + 1);
        highPassStep(i);
        highPassStep(i + 1);
        if (i > 2)
            Q::store(b.u + 2 * (i - 4), shapeFinish(started));
        if (i > 0)
            started = shapeStart(behind);
        behind = Q::combine(y0, y1);
    }
    if (i > 2)
        Q::store(b.u + 2 * (i - 4), shapeFinish(started));
    if (i > 0)
        Q::store(b.u + 2 * (i - 2), shapeFinish(shapeStart(behind)));
    if (i < len)
    {
        highPassStep(i);
        Q::store(b.u + 2 * i, shapeFinish(shapeStart(Q::combine(lineStep(i), P::splat(0.0)))));
        ++i;
    }

    P::store(b.negPrevIn, negPrevIn);
    P::store(b.prevOut, prevOut);
    if constexpr (highPass)
    {
        for (; i < job.len; ++i)
            hp.stepInPlace(b, i);
        hp.save(b);
        writeOut<S>(b, job.left, job.right, job.len);
    }
}

// The band records' coefficients and memories for one pass, each stage's from the record the
// block runs it with; the memories go back when the pass ends.
template <class P> struct BandRecords
{
    SvfCoeffs<P> hpf1, lpf, hpf2, lf, lmf, hmf, hf;
    SvfState<P> st[kNumStages];

    explicit BandRecords(const Block& b) noexcept
        : hpf1(b.record[b.stageRecord[kStageHpf1]]), lpf(b.record[b.stageRecord[kStageLpf]]),
          hpf2(b.record[b.stageRecord[kStageHpf2]]), lf(b.record[b.stageRecord[kStageLf]]),
          lmf(b.record[b.stageRecord[kStageLmf]]), hmf(b.record[b.stageRecord[kStageHmf]]),
          hf(b.record[b.stageRecord[kStageHf]])
    {
        for (int k = 0; k < kNumStages; ++k)
            st[k] = {P::load(b.ic1[b.stageRecord[k]]), P::load(b.ic2[b.stageRecord[k]])};
    }

    void save(Block& b) const noexcept
    {
        for (int k = 0; k < kNumStages; ++k)
        {
            P::store(b.ic1[b.stageRecord[k]], st[k].ic1);
            P::store(b.ic2[b.stageRecord[k]], st[k].ic2);
        }
    }
};

template <int... K, class F>
BROVA_KERNEL_INLINE void forEachStage(std::integer_sequence<int, K...>, F&& f) noexcept
{
    (f(std::integral_constant<int, K>{}), ...);
}

// The band records, two channels per register, as a wavefront: in each step every stage takes
// the frame its predecessor finished in the step before, so stage k works on frame t - k. One
// frame's cascade is a single chain through every stage; the stages of one step are independent of
// each other, so the processor keeps all of them busy instead of waiting on one frame's chain.
// Each stage still sees its frames in order and does the same operations on them. A pass needs
// at least as many frames as there are stages.
template <template <int> class S, bool filtersIn, bool lfBell, bool hfBell>
static void bandWavefront(Block& b, int len) noexcept
{
    using P = S<2>;
    using V = typename P::V;
    BandRecords<P> r(b);

    // The stages in cascade order; from the mid bands on, each frame is a pair of samples.
    constexpr int first = filtersIn ? kStageHpf1 : kStageLf;
    constexpr int depth = kNumStages - first;
    struct Pair
    {
        V s1, s2;
    };
    Pair out[kNumStages]; // out[k]: what stage k gave last

    const auto stage = [&](auto kc, int frame) noexcept
    {
        constexpr int k = decltype(kc)::value;
        if constexpr (k == first)
        {
            constexpr bool bell = k == kStageLf && lfBell;
            const auto& c = k == kStageLf ? r.lf : r.hpf1;
            out[k].s1 = svf<P, bell>(c, r.st[k], P::load(b.u + 2 * frame));
        }
        else if constexpr (k == kStageLpf || k == kStageHpf2)
        {
            out[k].s1 = svf<P, false>(k == kStageLpf ? r.lpf : r.hpf2, r.st[k], out[k - 1].s1);
        }
        else if constexpr (k == kStageLf)
        {
            out[k].s1 = svf<P, lfBell>(r.lf, r.st[k], out[k - 1].s1);
        }
        else if constexpr (k == kStageLmf)
        {
            out[k].s1 = svf<P, true>(r.lmf, r.st[k], out[k - 1].s1);
            out[k].s2 = svfZero<P, true>(r.lmf, r.st[k]);
        }
        else if constexpr (k == kStageHmf)
        {
            out[k].s1 = svf<P, true>(r.hmf, r.st[k], out[k - 1].s1);
            out[k].s2 = svf<P, true>(r.hmf, r.st[k], out[k - 1].s2);
        }
        else
        {
            out[k].s1 = svf<P, hfBell>(r.hf, r.st[k], out[k - 1].s1);
            out[k].s2 = svf<P, hfBell>(r.hf, r.st[k], out[k - 1].s2);
            P::store(b.s1 + 2 * (kS1History + frame), out[k].s1);
            P::store(b.s2 + 2 * (kS2History + frame), out[k].s2);
        }
    };
    // Step t gives stage k the frame t - (k - first). A step runs its stages from the last back,
    // so that each reads what its predecessor gave in the step before; the steps that fill and
    // drain the wavefront leave out the stages that have no frame yet or any more. Every test
    // here is on constants, so each step is straight-line code.
    const auto step = [&](int t, auto fromC, auto toC) noexcept
    {
        constexpr int from = decltype(fromC)::value;
        constexpr int to = decltype(toC)::value;
        forEachStage(std::make_integer_sequence<int, kNumStages>{},
                     [&](auto jc) noexcept
                     {
                         constexpr int k = kNumStages - 1 - decltype(jc)::value;
                         constexpr int n = k - first;
                         if constexpr (n >= from && n <= to)
                             stage(std::integral_constant<int, k>{}, t - n);
                     });
    };
    using Zero = std::integral_constant<int, 0>;
    using Last = std::integral_constant<int, depth - 1>;
    forEachStage(std::make_integer_sequence<int, depth - 1>{},
                 [&](auto tc) noexcept { step(tc, Zero{}, tc); });
    for (int t = depth - 1; t < len; ++t)
        step(t, Zero{}, Last{});
    forEachStage(std::make_integer_sequence<int, depth - 1>{},
                 [&](auto tc) noexcept {
                     step(len + tc, std::integral_constant<int, decltype(tc)::value + 1>{}, Last{});
                 });

    r.save(b);
}

// The band records for a short pass, one frame after another; their memories stay in registers
// for the whole pass.
template <template <int> class S, bool filtersIn, bool lfBell, bool hfBell>
static void bandPass(Block& b, int len) noexcept
{
    using P = S<2>;
    // Long enough for the wavefront to fill and drain.
    if (len >= (filtersIn ? kNumStages : kNumStages - kStageLf))
    {
        bandWavefront<S, filtersIn, lfBell, hfBell>(b, len);
        return;
    }

    BandRecords<P> r(b);

    for (int i = 0; i < len; ++i)
    {
        auto v = P::load(b.u + 2 * i);
        if constexpr (filtersIn)
        {
            v = svf<P, false>(r.hpf1, r.st[kStageHpf1], v);
            v = svf<P, false>(r.lpf, r.st[kStageLpf], v);
            v = svf<P, false>(r.hpf2, r.st[kStageHpf2], v);
        }
        v = svf<P, lfBell>(r.lf, r.st[kStageLf], v);
        auto s1 = svf<P, true>(r.lmf, r.st[kStageLmf], v);
        auto s2 = svfZero<P, true>(r.lmf, r.st[kStageLmf]);
        s1 = svf<P, true>(r.hmf, r.st[kStageHmf], s1);
        s2 = svf<P, true>(r.hmf, r.st[kStageHmf], s2);
        s1 = svf<P, hfBell>(r.hf, r.st[kStageHf], s1);
        s2 = svf<P, hfBell>(r.hf, r.st[kStageHf], s2);
        P::store(b.s1 + 2 * (kS1History + i), s1);
        P::store(b.s2 + 2 * (kS2History + i), s2);
    }

    r.save(b);
}

// The decimator's mode for a block's last chunk when the block's mode is kOutputCoupled. A pass's
// mode only, never a block's.
constexpr int kOutputCoupledLast = kOutputCoupled + 1;

// Right behind its sums, the high-pass waited for each of them, and its chain, slower than the
// sums, kept the sums after it from retiring. This many frames behind, its inputs are ready when
// it is issued.
constexpr int kHighPassLag = 8;

// Output i centres on the first sample of the pair 16 frames back; the zero taps are skipped,
// which leaves only second samples around the centre. Sums run from the centre outward.
//
// The output stage takes the float the engine alone would give: its gain follows here, while the
// coupling high-pass's input waits in b.pending for the next pass, or in a block's last chunk
// goes through the high-pass in the same pass, kHighPassLag frames behind the sums.
template <template <int> class S, int mode>
static void decimatePass(Block& b, float* outL, float* outR, int len) noexcept
{
    using P = S<2>;
    using Q = S<4>;
    constexpr int lag = kS1History - Engine::kLatency; // s1 frame of output 0
    constexpr int near = kS2History - kTapPairs;       // s2 frames of output 0, centre outward
    constexpr int farBack = kS2History - kTapPairs - 1;
    const auto centreTap = Q::splat(b.centreTap);
    const auto two = Q::splat(2.0);
    const auto gOut = Q::splat(b.gOut);
    const auto gain = Q::load(b.outGain);
    HighPass<P> hp(b);
    int filtered = 0; // frames through the high-pass
    const auto highPassUpTo = [&](int end) noexcept
    {
        for (; filtered < end; ++filtered)
            hp.step(P::load(b.pending + 2 * filtered), outL, outR, filtered);
    };

    const auto tapPair = [&b](int i, int m)
    { return Q::add(Q::load(b.s2 + 2 * (near + i + m)), Q::load(b.s2 + 2 * (farBack + i - m))); };
    // lagged: the high-pass takes these frames later; otherwise at once, after those before.
    const auto finish = [&](int i, typename Q::V acc, bool second, bool lagged = true)
    {
        auto out = Q::mul(Q::mul(two, acc), gOut);
        if constexpr (mode == kOutputCoupledLast)
            if (!lagged)
            {
                const auto x = Q::throughFloat(out);
                highPassUpTo(i);
                hp.step(Q::lowHalf(x), outL, outR, i);
                if (second)
                    hp.step(Q::highHalf(x), outL, outR, i + 1);
                filtered = second ? i + 2 : i + 1;
                return;
            }
        if constexpr (mode == kOutputCoupled || mode == kOutputCoupledLast)
        {
            Q::store(b.pending + 2 * i, Q::throughFloat(out)); // the high-pass comes later
            return;
        }
        if constexpr (mode == kOutputGain)
            out = Q::mul(Q::throughFloat(out), gain);
        Q::storeFrames(outL, outR, i, out, second);
    };

    // Each sum is one chain of dependent multiply-adds; where the lanes are registers, two of
    // them side by side keep the processor busy whatever else the pass carries.
    int i = 0;
    if constexpr (Q::kPairedSums)
        for (; i + 3 < len; i += 4)
        {
            auto near0 = Q::mul(centreTap, Q::load(b.s1 + 2 * (lag + i)));
            auto near1 = Q::mul(centreTap, Q::load(b.s1 + 2 * (lag + i + 2)));
            for (int m = 0; m < kTapPairs; ++m)
            {
                const auto tap = Q::splat(b.taps[m]);
                near0 = Q::fma(tap, tapPair(i, m), near0);
                near1 = Q::fma(tap, tapPair(i + 2, m), near1);
            }
            finish(i, near0, true);
            finish(i + 2, near1, true);
            if constexpr (mode == kOutputCoupledLast)
                highPassUpTo(i + 4 - kHighPassLag);
        }
    for (; i < len; i += 2)
    {
        auto acc = Q::mul(centreTap, Q::load(b.s1 + 2 * (lag + i)));
        for (int m = 0; m < kTapPairs; ++m)
            acc = Q::fma(Q::splat(b.taps[m]), tapPair(i, m), acc);
        finish(i, acc, i + 1 < len, false);
    }
    if constexpr (mode == kOutputCoupledLast)
    {
        highPassUpTo(len);
        hp.save(b);
    }
}

// The newest pairs move to the front for the next pass, four values at a time from the front:
// each is loaded before the store that could overlap it, so a short pass whose source and
// destination overlap copies correctly, without the library call a block paid twice.
template <template <int> class S> static void shiftHistories(Block& b, int len) noexcept
{
    using P = S<2>;
    using Q = S<4>;
    const auto shift = [len](double* history, int size) noexcept
    {
        const double* from = history + 2 * len;
        int j = 0;
        for (; j + 4 <= size; j += 4)
            Q::store(history + j, Q::load(from + j));
        if (j < size) // one frame left
            P::store(history + j, P::load(from + j));
    };
    shift(b.s2, 2 * kS2History);
    shift(b.s1, 2 * kS1History);
}

// Per channel: does any memory hold a value that is not a number or beyond kMaxMemory? The
// memories are [left, right] pairs, so lanes 0 and 2 are the left channel's, 1 and 3 the right's.
// One comparison a value, into four sets of flags: one set alone would be a chain of some 40
// dependent steps at the end of every block, which a short block pays for in full.
template <template <int> class S> static void findRunaways(Block& b) noexcept
{
    using P = S<2>;
    using Q = S<4>;
    constexpr int kSets = 4;
    const auto limit = Q::splat(Engine::kMaxMemory);
    typename Q::V flags[kSets];
    for (auto& f : flags)
        f = Q::splat(0.0);
    const auto take = [&](int k, typename Q::V v) noexcept
    { flags[k] = Q::either(flags[k], Q::notAtMost(Q::abs(v), limit)); };
    const auto scan = [&](const double* x, int n) noexcept
    {
        int i = 0;
        for (; i + 4 * kSets <= n; i += 4 * kSets)
            for (int k = 0; k < kSets; ++k)
                take(k, Q::load(x + i + 4 * k));
        for (int k = 0; i + 4 <= n; i += 4, ++k)
            take(k, Q::load(x + i));
        if (i < n) // one frame left
            take(kSets - 1, Q::combine(P::load(x + i), P::splat(0.0)));
    };
    scan(b.negPrevIn, 2);
    scan(b.prevOut, 2);
    scan(&b.ic1[0][0], 2 * kNumRecords);
    scan(&b.ic2[0][0], 2 * kNumRecords);
    scan(b.s2, 2 * kS2History);
    scan(b.s1, 2 * kS1History);
    alignas(32) double stored[4];
    Q::store(stored, Q::either(Q::either(flags[0], flags[1]), Q::either(flags[2], flags[3])));
    std::uint64_t set[4];
    std::memcpy(set, stored, sizeof set);
    for (int ch = 0; ch < 2; ++ch)
        b.runaway[ch] = (set[ch] | set[ch + 2]) != 0;
}

template <template <int> class S>
static void runBlock(Block& b, const float* inL, const float* inR, float* outL, float* outR,
                     int numSamples) noexcept
{
    // The high-pass of each chunk runs during the next chunk's line pass, the last one's during
    // its own decimator pass.
    Pending job;
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int len = numSamples - start < kChunk ? numSamples - start : kChunk;
        if (job.len > 0)
            linePass<S, true>(b, inL + start, inR + start, len, job);
        else
            linePass<S, false>(b, inL + start, inR + start, len, job);
        job = Pending{};
        switch ((b.filtersIn != 0 ? 4 : 0) | (b.lfBell != 0 ? 2 : 0) | (b.hfBell != 0 ? 1 : 0))
        {
        case 0:
            bandPass<S, false, false, false>(b, len);
            break;
        case 1:
            bandPass<S, false, false, true>(b, len);
            break;
        case 2:
            bandPass<S, false, true, false>(b, len);
            break;
        case 3:
            bandPass<S, false, true, true>(b, len);
            break;
        case 4:
            bandPass<S, true, false, false>(b, len);
            break;
        case 5:
            bandPass<S, true, false, true>(b, len);
            break;
        case 6:
            bandPass<S, true, true, false>(b, len);
            break;
        default:
            bandPass<S, true, true, true>(b, len);
            break;
        }
        switch (b.outputMode)
        {
        case kOutputGain:
            decimatePass<S, kOutputGain>(b, outL + start, outR + start, len);
            break;
        case kOutputCoupled:
            if (start + len < numSamples)
                decimatePass<S, kOutputCoupled>(b, outL + start, outR + start, len);
            else
                decimatePass<S, kOutputCoupledLast>(b, outL + start, outR + start, len);
            break;
        default:
            decimatePass<S, kOutputPlain>(b, outL + start, outR + start, len);
            break;
        }
        if (b.outputMode == kOutputCoupled && start + len < numSamples)
            job = Pending{outL + start, outR + start, len};
        shiftHistories<S>(b, len);
    }
    findRunaways<S>(b);
}

} // namespace brova::kernel
