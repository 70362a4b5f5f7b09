#include "units/ombrix/BrovaEngine.h"

#include "units/ombrix/BrovaFma.h"
#include "units/ombrix/BrovaKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace brova
{

namespace
{

// Portable lanes: plain arrays, our own correctly rounded fused multiply-add per lane, so that they
// give what the FMA instruction of the fast kernel gives on every system.
template <int N>
struct Vec
{
    double v[N];
};

template <int N>
struct Lanes
{
    using V = Vec<N>;

    static std::uint64_t bits(double x) noexcept
    {
        std::uint64_t u;
        std::memcpy(&u, &x, sizeof u);
        return u;
    }
    static double fromBits(std::uint64_t u) noexcept
    {
        double x;
        std::memcpy(&x, &u, sizeof x);
        return x;
    }
    static constexpr std::uint64_t kSign = 0x8000000000000000ull;

    template <class F>
    static V map(F f) noexcept
    {
        V r;
        for (int i = 0; i < N; ++i)
            r.v[i] = f(i);
        return r;
    }

    static V splat(double x) noexcept
    {
        return map([x](int) { return x; });
    }
    static V load(const double* p) noexcept
    {
        return map([p](int i) { return p[i]; });
    }
    static void store(double* p, V a) noexcept
    {
        for (int i = 0; i < N; ++i)
            p[i] = a.v[i];
    }
    static V add(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] + b.v[i]; });
    }
    static V sub(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] - b.v[i]; });
    }
    static V mul(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] * b.v[i]; });
    }
    static V div(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] / b.v[i]; });
    }
    static V fma(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(a.v[i], b.v[i], c.v[i]); });
    }
    static V fms(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(a.v[i], b.v[i], -c.v[i]); });
    }
    static V fnma(V a, V b, V c) noexcept
    {
        return map([&](int i) { return fusedMultiplyAdd(-a.v[i], b.v[i], c.v[i]); });
    }
    static V neg(V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) ^ kSign); });
    }
    static V abs(V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) & ~kSign); });
    }
    static V maxOf(V a, V b) noexcept
    {
        return map([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
    }
    static V less(V a, V b) noexcept
    {
        return map([&](int i) { return fromBits(a.v[i] < b.v[i] ? ~0ull : 0ull); });
    }
    static V select(V mask, V a, V b) noexcept
    {
        return map([&](int i) { return bits(mask.v[i]) != 0 ? a.v[i] : b.v[i]; });
    }
    static V keep(V mask, V a) noexcept
    {
        return map([&](int i) { return fromBits(bits(mask.v[i]) & bits(a.v[i])); });
    }
    static V withSignOf(V magnitude, V source) noexcept
    {
        return map([&](int i) {
            return fromBits((bits(magnitude.v[i]) & ~kSign) | (bits(source.v[i]) & kSign));
        });
    }
    static V flipSign(V a, V signMask) noexcept
    {
        return map([&](int i) { return fromBits(bits(a.v[i]) ^ bits(signMask.v[i])); });
    }
    static V signOfParity(V magicked) noexcept
    {
        return map([&](int i) { return fromBits(bits(magicked.v[i]) << 63); });
    }
    static V pow2(V magicked) noexcept
    {
        constexpr std::uint64_t magicBits = 0x4338000000000000ull; // 1.5 * 2^52
        constexpr std::uint64_t bias = 1023;
        return map([&](int i) {
            return fromBits((bits(magicked.v[i]) - magicBits + bias) << 52);
        });
    }

    using Half = Vec<2>;
    static V combine(Half lo, Half hi) noexcept
    {
        static_assert(N == 4, "two frames of two channels");
        return V{{lo.v[0], lo.v[1], hi.v[0], hi.v[1]}};
    }
    static Half lowHalf(V a) noexcept { return Half{{a.v[0], a.v[1]}}; }
    static Half highHalf(V a) noexcept { return Half{{a.v[2], a.v[3]}}; }

    static V loadFrame(const float* left, const float* right, int i) noexcept
    {
        static_assert(N == 2, "a frame is two channels");
        return V{{static_cast<double>(left[i]), static_cast<double>(right[i])}};
    }
    static void storeFrames(float* left, float* right, int i, V a, bool second) noexcept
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
constexpr double kLfShelfRatio = 2.25;    // the LF shelf sits at 2.25 times the LF frequency
constexpr double kHfShelfHzPerKHz = 250.0; // a quarter of the HF frequency
constexpr double kHfBellHzPerKHz = 1010.0;
constexpr double kMidQTop = 0.78;
constexpr double kMidQSpan = 0.53;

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

double amplitude(double gainDb) noexcept { return std::pow(10.0, gainDb / 40.0); }

double clampUnit(double x) noexcept
{
    if (!(x >= 0.0))
        return 0.0;
    return x < 1.0 ? x : 1.0;
}

bool isFinite(const SvfRecord& r) noexcept
{
    return std::isfinite(r.a1) && std::isfinite(r.a2) && std::isfinite(r.a3) &&
           std::isfinite(r.m0) && std::isfinite(r.m1) && std::isfinite(r.m2);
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

int lfIndex(const Engine& e) noexcept { return e.lfBell != 0 ? Engine::kLfBell : Engine::kLfShelf; }
int hfIndex(const Engine& e) noexcept { return e.hfBell != 0 ? Engine::kHfBell : Engine::kHfShelf; }

} // namespace

namespace kernel
{

void runPortable(Block& b, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples) noexcept
{
    runBlock<Lanes>(b, inL, inR, outL, outR, numSamples);
}

} // namespace kernel

double SvfRecord::process(double x) noexcept
{
    const double d = x - ic2;
    const double band = std::fma(a2, d, a1 * ic1);
    const double low = std::fma(a3, d, std::fma(a2, ic1, ic2));
    ic1 = std::fma(2.0, band, -ic1);
    ic2 = std::fma(2.0, low, -ic2);
    return std::fma(m2, low, std::fma(m1, band, m0 * x));
}

void SvfRecord::setCoefficients(double t, double k, double newM0, double newM1,
                                double newM2) noexcept
{
    a1 = 1.0 / (1.0 + t * (t + k));
    a2 = t * a1;
    a3 = t * a2;
    m0 = newM0;
    m1 = newM1;
    m2 = newM2;
    if (!isFinite(*this))
    {
        // Only reachable with settings far outside the controls' ranges: pass the signal.
        a1 = a2 = a3 = m1 = m2 = 0.0;
        m0 = 1.0;
    }
}

Engine::Engine() noexcept : fastPath(kernel::fmaBuilt() && cpuHasFmaAndAvx2())
{
    block.centreTap = kOSEQhalf[HalfBandFIR<65>::centreTap];
    for (int m = 0; m < kernel::kTapPairs; ++m)
        block.taps[m] = kOSEQhalf[HalfBandFIR<65>::centreTap - 1 - 2 * m];
}

bool Engine::fastPathSupported() noexcept { return kernel::fmaBuilt() && cpuHasFmaAndAvx2(); }

void Engine::reset() noexcept
{
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        line[ch].negPrevIn = 0.0;
        line[ch].prevOut = 0.0;
        for (auto& r : records[ch])
            r.clear();
        decimators[ch].reset();
    }
}

void Engine::updateCoeffs() noexcept
{
    const double fs = validRate(sampleRate);
    const double fs2 = 2.0 * fs;
    SvfRecord* r = records[0];

    r[kHpf1].setCoefficients(frequencyTerm(hpfHz, fs), kHpf1Damping, 1.0, -kHpf1Damping, -1.0);
    r[kHpf2].setCoefficients(frequencyTerm(hpfHz - kHpf2OffsetHz, fs), kHpf2Damping, 1.0,
                             -kHpf2Damping, -1.0);
    r[kLpf].setCoefficients(frequencyTerm(lpfHz, fs), kLpfDamping, 0.0, 0.0, 1.0);

    {
        const double a = amplitude(lfGainDb);
        r[kLfShelf].setCoefficients(frequencyTerm(kLfShelfRatio * lfHz, fs) / std::sqrt(a),
                                    kShelfDamping, 1.0, kShelfDamping * (a - 1.0), a * a - 1.0);
        const double k = 1.0 / (kBellQ * a);
        r[kLfBell].setCoefficients(frequencyTerm(lfHz, fs), k, 1.0, k * (a * a - 1.0), 0.0);
    }
    {
        const double a = amplitude(lmfGainDb);
        const double k = 1.0 / ((kMidQTop - kMidQSpan * clampUnit(lmfQ)) * a);
        r[kLmf].setCoefficients(frequencyTerm(lmfHz, fs2), k, 1.0, k * (a * a - 1.0), 0.0);
    }
    {
        const double a = amplitude(hmfGainDb);
        const double k = 1.0 / ((kMidQTop - kMidQSpan * clampUnit(hmfQ)) * a);
        r[kHmf].setCoefficients(frequencyTerm(hmfHz, fs2), k, 1.0, k * (a * a - 1.0), 0.0);
    }
    {
        const double a = amplitude(hfGainDb);
        r[kHfShelf].setCoefficients(frequencyTerm(kHfShelfHzPerKHz * hfKHz, fs2) * std::sqrt(a),
                                    kShelfDamping, a * a, kShelfDamping * (1.0 - a) * a,
                                    1.0 - a * a);
        const double k = 1.0 / (kBellQ * a);
        r[kHfBell].setCoefficients(frequencyTerm(kHfBellHzPerKHz * hfKHz, fs2), k, 1.0,
                                   k * (a * a - 1.0), 0.0);
    }

    for (int i = 0; i < kNumRecords; ++i)
    {
        SvfRecord& right = records[1][i];
        const SvfRecord& left = records[0][i];
        right.a1 = left.a1;
        right.a2 = left.a2;
        right.a3 = left.a3;
        right.m0 = left.m0;
        right.m1 = left.m1;
        right.m2 = left.m2;
    }
}

void Engine::updateLineStage() noexcept
{
    const double fs = validRate(sampleRate);
    for (auto& s : line)
    {
        s.c = kLineA - kLineB * fs;
        s.e = kLineA + kLineB * fs;
        s.f = kLineFA + kLineFB * fs;
        s.g = kLineFA - kLineFB * fs;
    }
    gIn = std::pow(10.0, inputDb / 20.0);
    gOut = std::pow(10.0, outputDb / 20.0);
}

double Engine::filterLow(int channel, double x) noexcept
{
    SvfRecord* r = records[channel];
    if (filtersIn != 0)
    {
        x = r[kHpf1].process(x);
        x = r[kLpf].process(x);
        x = r[kHpf2].process(x);
    }
    return r[lfIndex(*this)].process(x);
}

void Engine::processBlock(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int numSamples) noexcept
{
    updateCoeffs();
    updateLineStage();
    if (numSamples <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr ||
        outRight == nullptr)
        return;

    const int stageRecord[kernel::kNumStages] = {kHpf1, kLpf, kHpf2, lfIndex(*this),
                                                 kLmf,  kHmf, hfIndex(*this)};
    kernel::Block& b = block;
    b.negC = -line[0].c;
    b.e = line[0].e;
    b.negG = -line[0].g;
    b.f = line[0].f;
    b.gIn = gIn;
    b.gOut = gOut;
    b.filtersIn = filtersIn;
    b.lfBell = lfBell;
    b.hfBell = hfBell;
    for (int s = 0; s < kernel::kNumStages; ++s)
    {
        const SvfRecord& r = records[0][stageRecord[s]];
        b.stage[s] = {r.a1, r.a2, r.a3, r.m0, r.m1, r.m2};
    }
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        b.negPrevIn[ch] = line[ch].negPrevIn;
        b.prevOut[ch] = line[ch].prevOut;
        for (int s = 0; s < kernel::kNumStages; ++s)
        {
            b.ic1[s][ch] = records[ch][stageRecord[s]].ic1;
            b.ic2[s][ch] = records[ch][stageRecord[s]].ic2;
        }
        const auto& h = decimators[ch].history;
        for (int j = 0; j < kernel::kS2History; ++j)
            b.s2[2 * (kernel::kS2History - 1 - j) + ch] = h[2 * j];
        for (int j = 0; j < kernel::kS1History; ++j)
            b.s1[2 * (kernel::kS1History - 1 - j) + ch] = h[2 * j + 1];
    }

    if (usesFastPath())
        kernel::runFma(b, inLeft, inRight, outLeft, outRight, numSamples);
    else
        kernel::runPortable(b, inLeft, inRight, outLeft, outRight, numSamples);

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        line[ch].negPrevIn = b.negPrevIn[ch];
        line[ch].prevOut = b.prevOut[ch];
        for (int s = 0; s < kernel::kNumStages; ++s)
        {
            records[ch][stageRecord[s]].ic1 = b.ic1[s][ch];
            records[ch][stageRecord[s]].ic2 = b.ic2[s][ch];
        }
        auto& h = decimators[ch].history;
        for (int j = 0; j < kernel::kS2History; ++j)
            h[2 * j] = b.s2[2 * (kernel::kS2History - 1 - j) + ch];
        for (int j = 0; j < kernel::kS1History; ++j)
            h[2 * j + 1] = b.s1[2 * (kernel::kS1History - 1 - j) + ch];
    }
    scrubNonFinite();
}

// A non-finite sample (from the host or from extreme settings) must not live on in a memory:
// the channel starts afresh at the next block instead of staying silent or NaN for good.
void Engine::scrubNonFinite() noexcept
{
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        // x - x is 0 for every finite x and NaN otherwise, so one sum finds any bad value.
        double probe = line[ch].negPrevIn - line[ch].negPrevIn;
        probe += line[ch].prevOut - line[ch].prevOut;
        for (const auto& r : records[ch])
            probe += (r.ic1 - r.ic1) + (r.ic2 - r.ic2);
        for (double h : decimators[ch].history)
            probe += h - h;
        if (probe == 0.0)
            continue;
        line[ch].negPrevIn = 0.0;
        line[ch].prevOut = 0.0;
        for (auto& r : records[ch])
            r.clear();
        decimators[ch].reset();
    }
}

} // namespace brova
