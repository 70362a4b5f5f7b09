#include "units/ombrix/BrovaEngine.h"

#include "units/ombrix/BrovaFlushDenormals.h"
#include "units/ombrix/BrovaFma.h"
#include "units/ombrix/BrovaKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace brova
{

namespace
{

// Every lane operation is forced inline: the kernel's passes must stay one loop body each.
#if defined(__GNUC__) || defined(__clang__)
#define BROVA_LANE static inline __attribute__((always_inline))
#else
#define BROVA_LANE static inline
#endif

// Portable lanes: plain arrays, our own correctly rounded fused multiply-add per lane, so that they
// give what the FMA instruction of the fast kernel gives on every system.
template <int N> struct Vec
{
    double v[N];
};

template <int N> struct Lanes
{
    using V = Vec<N>;
    static constexpr bool kPairedSums =
        false; // our fused multiply-add is a call here: two chains only spill

    BROVA_LANE std::uint64_t bits(double x) noexcept
    {
        std::uint64_t u;
        std::memcpy(&u, &x, sizeof u);
        return u;
    }
    BROVA_LANE double fromBits(std::uint64_t u) noexcept
    {
        double x;
        std::memcpy(&x, &u, sizeof x);
        return x;
    }
    static constexpr std::uint64_t kSign = 0x8000000000000000ull;

    template <class F> BROVA_LANE V map(F f) noexcept
    {
        V r;
        for (int i = 0; i < N; ++i)
            r.v[i] = f(i);
        return r;
    }

    BROVA_LANE V splat(double x) noexcept
    {
        return map([x](int) { return x; });
    }
    BROVA_LANE V load(const double* p) noexcept
    {
        return map([p](int i) { return p[i]; });
    }
    BROVA_LANE void store(double* p, V a) noexcept
    {
        for (int i = 0; i < N; ++i)
            p[i] = a.v[i];
    }
    BROVA_LANE V add(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] + b.v[i]; });
    }
    BROVA_LANE V sub(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] - b.v[i]; });
    }
    BROVA_LANE V mul(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] * b.v[i]; });
    }
    BROVA_LANE V div(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] / b.v[i]; });
    }
    BROVA_LANE V fma(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(a.v[i], b.v[i], c.v[i]); });
    }
    BROVA_LANE V fms(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(a.v[i], b.v[i], -c.v[i]); });
    }
    BROVA_LANE V fnma(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(-a.v[i], b.v[i], c.v[i]); });
    }
    BROVA_LANE V neg(V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) ^ kSign); });
    }
    BROVA_LANE V abs(V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) & ~kSign); });
    }
    BROVA_LANE V maxOf(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
    }
    BROVA_LANE V less(V a, V b) noexcept
    {
        return map([&](int i) { return fromBits(a.v[i] < b.v[i] ? ~0ull : 0ull); });
    }
    BROVA_LANE V notAtMost(V a, V b) noexcept
    {
        return map([&](int i) { return fromBits(a.v[i] <= b.v[i] ? 0ull : ~0ull); });
    }
    BROVA_LANE V either(V a, V b) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) | bits(b.v[i])); });
    }
    BROVA_LANE V select(V mask, V a, V b) noexcept
    {
        return map([&](int i) { return bits(mask.v[i]) != 0 ? a.v[i] : b.v[i]; });
    }
    BROVA_LANE V keep(V mask, V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(mask.v[i]) & bits(a.v[i])); });
    }
    BROVA_LANE V withSignOf(V magnitude, V source) noexcept
    {
        return map(
            [&](int i)
            { return fromBits((bits(magnitude.v[i]) & ~kSign) | (bits(source.v[i]) & kSign)); });
    }
    BROVA_LANE V flipSign(V a, V signMask) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) ^ bits(signMask.v[i])); });
    }
    BROVA_LANE V signOfParity(V magicked) noexcept
    {
        return map([&](int i) { return fromBits(bits(magicked.v[i]) << 63); });
    }
    BROVA_LANE V pow2(V magicked) noexcept
    {
        constexpr std::uint64_t magicBits = 0x4338000000000000ull; // 1.5 * 2^52
        constexpr std::uint64_t bias = 1023;
        return map([&](int i) { return fromBits((bits(magicked.v[i]) - magicBits + bias) << 52); });
    }

    // GCC 12's SLP vectorizer drops a double-to-float-to-double round trip it packs into
    // vectors (seen at -O3 in the output stage); passing the float through memory it cannot see
    // into keeps the rounding.
    BROVA_LANE V throughFloat(V a) noexcept
    {
        return map(
            [&](int i)
            {
                float f = static_cast<float>(a.v[i]);
#if defined(__GNUC__) || defined(__clang__)
                asm("" : "+m"(f));
#endif
                return static_cast<double>(f);
            });
    }

    using Half = Vec<2>;
    BROVA_LANE V combine(Half lo, Half hi) noexcept
    {
        static_assert(N == 4, "two frames of two channels");
        return V{{lo.v[0], lo.v[1], hi.v[0], hi.v[1]}};
    }
    BROVA_LANE Half lowHalf(V a) noexcept
    {
        return Half{{a.v[0], a.v[1]}};
    }
    BROVA_LANE Half highHalf(V a) noexcept
    {
        return Half{{a.v[2], a.v[3]}};
    }

    BROVA_LANE V loadFrame(const float* left, const float* right, int i) noexcept
    {
        static_assert(N == 2, "a frame is two channels");
        return V{{static_cast<double>(left[i]), static_cast<double>(right[i])}};
    }
    BROVA_LANE void storeFrame(float* left, float* right, int i, V a) noexcept
    {
        static_assert(N == 2, "a frame is two channels");
        left[i] = static_cast<float>(a.v[0]);
        right[i] = static_cast<float>(a.v[1]);
    }
    BROVA_LANE void storeFrames(float* left, float* right, int i, V a, bool second) noexcept
    {
        static_assert(N == 4, "two frames of two channels");
        left[i] = static_cast<float>(a.v[0]);
        right[i] = static_cast<float>(a.v[1]);
        if (second)
        {
            left[i + 1] = static_cast<float>(a.v[2]);
            right[i + 1] = static_cast<float>(a.v[3]);
        }
    }
    BROVA_LANE void storeFourFrames(float* left, float* right, int i, V a, V b) noexcept
    {
        storeFrames(left, right, i, a, true);
        storeFrames(left, right, i + 2, b, true);
    }
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultRate = 48000.0; // used while the rate given is not a positive number

// Line stage: c = cA - cB fs, e = cA + cB fs, f = fA + fB fs, g = fA - fB fs.
constexpr double kLineA = 8.55906911020498e-6;
constexpr double kLineB = 3.04370195311479e-5;
constexpr double kLineFA = 8.17002051428657e-5;
constexpr double kLineFB = 2.08316312457262e-5;

constexpr double kHpf1Damping = 1.0 / 0.757;
constexpr double kHpf2Damping = 1.0 / 0.737;
constexpr double kHpf2OffsetHz = 10.0;
constexpr double kLpfDamping = 1.0 / 0.707;
constexpr double kShelfDamping = 1.0 / 0.407;
constexpr double kBellQ = 0.94;
constexpr double kLfShelfRatio = 2.25;     // the LF shelf sits at 2.25 times the LF frequency
constexpr double kHfShelfHzPerKHz = 250.0; // a quarter of the HF frequency
constexpr double kHfBellHzPerKHz = 1010.0;

double validRate(double rate) noexcept
{
    return std::isfinite(rate) && rate > 0.0 ? rate : kDefaultRate;
}

// A frequency kept in the stable range of a record running at `rate`; a value that is not a
// number (or not above 0) gives 0 Hz, which leaves the record's memories where they are.
double stableHz(double hz, double rate) noexcept
{
    const double top = Engine::kMaxRelativeHz * rate;
    if (!(hz > 0.0))
        return 0.0;
    return hz < top ? hz : top;
}

double frequencyTerm(double hz, double rate) noexcept
{
    return std::tan(kPi * stableHz(hz, rate) / rate);
}

double amplitude(double gainDb) noexcept
{
    return std::pow(10.0, gainDb / 40.0);
}

double clampUnit(double x) noexcept
{
    if (!(x >= 0.0))
        return 0.0;
    return x < 1.0 ? x : 1.0;
}

// A record's coefficients for frequency term t and damping k, with its output mix.
kernel::Coeffs coefficients(double t, double k, double m0, double m1, double m2) noexcept
{
    kernel::Coeffs c;
    c.a1 = 1.0 / (1.0 + t * (t + k));
    c.a2 = t * c.a1;
    c.a3 = t * c.a2;
    c.m0 = m0;
    c.m1 = m1;
    c.m2 = m2;
    if (!(std::isfinite(c.a1) && std::isfinite(c.a2) && std::isfinite(c.a3) &&
          std::isfinite(c.m0) && std::isfinite(c.m1) && std::isfinite(c.m2)))
        c = kernel::Coeffs{}; // only reachable far outside the controls' ranges: pass the signal
    return c;
}

// A bell of amplitude a (the LF and HF bells, and both mid bands).
kernel::Coeffs bell(double t, double k, double a) noexcept
{
    return coefficients(t, k, 1.0, k * (a * a - 1.0), 0.0);
}

// LMF and HMF: Q from the normalised width control, then Q times the amplitude.
kernel::Coeffs midBand(double hz, double width, double gainDb, double rate) noexcept
{
    const double a = amplitude(gainDb);
    const double k = 1.0 / ((kMidQTop - kMidQSpan * clampUnit(width)) * a);
    return bell(frequencyTerm(hz, rate), k, a);
}

bool cpuHasFmaAndAvx2() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

namespace kernel
{

void runPortable(Block& b, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples) noexcept
{
    runBlock<Lanes>(b, inL, inR, outL, outR, numSamples);
}

} // namespace kernel

Engine::Engine() noexcept : fastPath(kernel::fmaBuilt() && cpuHasFmaAndAvx2())
{
    block.centreTap = kOSEQhalf[kDecimatorCentre];
    for (int m = 0; m < kernel::kTapPairs; ++m)
        block.taps[m] = kOSEQhalf[kDecimatorCentre - 1 - 2 * m];
    updateLineStage();
}

bool Engine::fastPathSupported() noexcept
{
    return kernel::fmaBuilt() && cpuHasFmaAndAvx2();
}

void Engine::reset() noexcept
{
    for (int ch = 0; ch < kNumChannels; ++ch)
        clearChannel(ch);
}

void Engine::clearChannel(int ch) noexcept
{
    kernel::Block& b = block;
    b.negPrevIn[ch] = 0.0;
    b.prevOut[ch] = 0.0;
    for (int r = 0; r < kNumRecords; ++r)
        b.ic1[r][ch] = b.ic2[r][ch] = 0.0;
    for (int j = 0; j < kernel::kS2History; ++j)
        b.s2[2 * j + ch] = 0.0;
    for (int j = 0; j < kernel::kS1History; ++j)
        b.s1[2 * j + ch] = 0.0;
}

SvfRecord Engine::record(int channel, int index) const noexcept
{
    const kernel::Coeffs& c = block.record[index];
    return {
        c.a1, c.a2, c.a3, c.m0, c.m1, c.m2, block.ic1[index][channel], block.ic2[index][channel]};
}

LineStage Engine::lineStage(int channel) const noexcept
{
    return {block.negPrevIn[channel],
            block.prevOut[channel],
            -block.negC,
            block.e,
            block.f,
            -block.negG};
}

void Engine::updateCoeffs() noexcept
{
    refresh(true);
}

namespace
{
// Bit for bit, so a setting that is not a number counts as unchanged when it stays the same.
bool differs(double a, double b) noexcept
{
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x != y;
}

constexpr double Settings::*kNumbers[] = {
    &Settings::sampleRate, &Settings::inputDb,  &Settings::hfKHz,     &Settings::hfGainDb,
    &Settings::hmfHz,      &Settings::hmfQ,     &Settings::hmfGainDb, &Settings::hpfHz,
    &Settings::lfHz,       &Settings::lfGainDb, &Settings::lmfHz,     &Settings::lmfQ,
    &Settings::lmfGainDb,  &Settings::lpfHz,    &Settings::outputDb};

// Every number by its bits, without stopping at the first difference: nearly every block finds
// them all unchanged, and one pass costs less than a branch for each and a copy of them all.
bool sameNumbers(const Settings& a, const Settings& b) noexcept
{
    std::uint64_t difference = 0;
    for (const auto field : kNumbers)
    {
        std::uint64_t x, y;
        std::memcpy(&x, &(a.*field), sizeof x);
        std::memcpy(&y, &(b.*field), sizeof y);
        difference |= x ^ y;
    }
    return difference == 0;
}
} // namespace

// Coefficients are pure functions of their settings, so skipping the unchanged ones gives the
// same block as computing them all; it saves the tangents and powers on every block where no
// control moved.
void Engine::refresh(bool all) noexcept
{
    const Settings& s = current;
    const Settings& a = applied;
    if (!all && computed && sameNumbers(s, a))
        return;
    all = all || !computed || differs(s.sampleRate, a.sampleRate);
    const double fs = validRate(s.sampleRate);
    const double fs2 = 2.0 * fs;
    kernel::Coeffs* r = block.record;

    if (all || differs(s.inputDb, a.inputDb) || differs(s.outputDb, a.outputDb))
        updateLineStage();
    if (all || differs(s.hpfHz, a.hpfHz))
    {
        r[kHpf1] = coefficients(frequencyTerm(s.hpfHz, fs), kHpf1Damping, 1.0, -kHpf1Damping, -1.0);
        r[kHpf2] = coefficients(frequencyTerm(s.hpfHz - kHpf2OffsetHz, fs), kHpf2Damping, 1.0,
                                -kHpf2Damping, -1.0);
    }
    if (all || differs(s.lpfHz, a.lpfHz))
        r[kLpf] = coefficients(frequencyTerm(s.lpfHz, fs), kLpfDamping, 0.0, 0.0, 1.0);
    if (all || differs(s.lfHz, a.lfHz) || differs(s.lfGainDb, a.lfGainDb))
    {
        const double amp = amplitude(s.lfGainDb);
        r[kLfShelf] =
            coefficients(frequencyTerm(kLfShelfRatio * s.lfHz, fs) / std::sqrt(amp), kShelfDamping,
                         1.0, kShelfDamping * (amp - 1.0), amp * amp - 1.0);
        r[kLfBell] = bell(frequencyTerm(s.lfHz, fs), 1.0 / (kBellQ * amp), amp);
    }
    if (all || differs(s.lmfHz, a.lmfHz) || differs(s.lmfQ, a.lmfQ) ||
        differs(s.lmfGainDb, a.lmfGainDb))
        r[kLmf] = midBand(s.lmfHz, s.lmfQ, s.lmfGainDb, fs2);
    if (all || differs(s.hmfHz, a.hmfHz) || differs(s.hmfQ, a.hmfQ) ||
        differs(s.hmfGainDb, a.hmfGainDb))
        r[kHmf] = midBand(s.hmfHz, s.hmfQ, s.hmfGainDb, fs2);
    if (all || differs(s.hfKHz, a.hfKHz) || differs(s.hfGainDb, a.hfGainDb))
    {
        const double amp = amplitude(s.hfGainDb);
        r[kHfShelf] = coefficients(frequencyTerm(kHfShelfHzPerKHz * s.hfKHz, fs2) * std::sqrt(amp),
                                   kShelfDamping, amp * amp, kShelfDamping * (1.0 - amp) * amp,
                                   1.0 - amp * amp);
        r[kHfBell] = bell(frequencyTerm(kHfBellHzPerKHz * s.hfKHz, fs2), 1.0 / (kBellQ * amp), amp);
    }
    applied = s;
    computed = true;
}

void Engine::setOutputStage(const OutputStage& stage) noexcept
{
    kernel::Block& b = block;
    b.outputMode = !stage.on ? kernel::kOutputPlain
                             : (stage.highPass ? kernel::kOutputCoupled : kernel::kOutputGain);
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        b.outGain[ch] = b.outGain[ch + 2] = stage.gain[ch];
        b.hpB0[ch] = stage.b0[ch];
        b.hpB1[ch] = stage.b1[ch];
        b.hpA1[ch] = stage.a1[ch];
    }
}

void Engine::clearOutputStage() noexcept
{
    block.hpState[0] = block.hpState[1] = 0.0;
}

// After every block, also an empty one: a memory whose block ended far out of range starts
// afresh, as the engine's own do, and one that has decayed to almost nothing is set to 0.
void Engine::finishOutputStage() noexcept
{
    kernel::Block& b = block;
    if (b.outputMode != kernel::kOutputCoupled)
        return;
    constexpr double kSnap = 1.0e-8f; // the framework filters' snap-to-zero
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        double& state = b.hpState[ch];
        if (!(std::abs(b.hpLast[ch]) <= kMaxMemory))
            state = 0.0;
        if (!(state < -kSnap || state > kSnap))
            state = 0.0;
    }
}

void Engine::updateLineStage() noexcept
{
    const double fs = validRate(current.sampleRate);
    block.negC = -(kLineA - kLineB * fs);
    block.e = kLineA + kLineB * fs;
    block.f = kLineFA + kLineFB * fs;
    block.negG = -(kLineFA - kLineFB * fs);
    block.gIn = std::pow(10.0, current.inputDb / 20.0);
    block.gOut = std::pow(10.0, current.outputDb / 20.0);
    block.lineX = block.negC / block.f;
    block.linePrevIn = block.e / block.f;
    block.linePrevOut = block.negG / block.f;
    block.shapeScale = kernel::kRestore / block.gIn;
}

void Engine::processBlock(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int numSamples) noexcept
{
    const ScopedFlushDenormals flush;
    refresh(false);
    block.hpLast[0] = block.hpLast[1] = 0.0;
    if (numSamples <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr ||
        outRight == nullptr)
    {
        finishOutputStage();
        return;
    }

    kernel::Block& b = block;
    b.filtersIn = current.filtersIn;
    b.lfBell = current.lfBell;
    b.hfBell = current.hfBell;
    // Field by field: copied from a local array, the stores of its elements had to reach
    // memory before the copy's wide load could read them.
    b.stageRecord[kernel::kStageHpf1] = kHpf1;
    b.stageRecord[kernel::kStageLpf] = kLpf;
    b.stageRecord[kernel::kStageHpf2] = kHpf2;
    b.stageRecord[kernel::kStageLf] = current.lfBell != 0 ? kLfBell : kLfShelf;
    b.stageRecord[kernel::kStageLmf] = kLmf;
    b.stageRecord[kernel::kStageHmf] = kHmf;
    b.stageRecord[kernel::kStageHf] = current.hfBell != 0 ? kHfBell : kHfShelf;

    if (usesFastPath())
        kernel::runFma(b, inLeft, inRight, outLeft, outRight, numSamples);
    else
        kernel::runPortable(b, inLeft, inRight, outLeft, outRight, numSamples);
    scrubRunaways();
    finishOutputStage();
}

// A sample that is not a number or absurdly large (from the host or from extreme settings) must
// not live on in a memory: the channel starts afresh at the next block instead of staying
// silent, NaN or enormous for seconds while the line stage's slow tail decays.
void Engine::scrubRunaways() noexcept
{
    for (int ch = 0; ch < kNumChannels; ++ch)
        if (block.runaway[ch])
            clearChannel(ch);
}

} // namespace brova
