#pragma once

// The console-channel EQ: a line stage with a gentle nonlinearity, the filters-in high-pass and
// low-pass, the LF band at the base rate and the LMF, HMF and HF bands at twice the rate on
// zero-stuffed pairs, brought back by a 65-tap half-band decimator (16 samples of delay).
//
// Everything runs in double with fused multiply-adds. The per-sample work lives in a kernel that
// is built twice from one source (BrovaKernel.h): once portable, once for processors with FMA
// and AVX2, picked at run time. Both give bit-identical output.
//
// Threading: one thread at a time (the audio thread, or a probe's own thread). Settings are
// written between blocks; processBlock() never allocates, locks or waits.
//
// processBlock() flushes denormals itself for its own span and gives the caller's mode back:
// the probes run ports on threads of their own, and a memory left to decay through the
// subnormal range would stick there and slow the kernel down.

#include <array>
#include <cmath>

namespace brova
{

// First half h[0] to h[32] of a symmetric 65-tap half-band low-pass; h[64 - i] = h[i]. Taps at an
// even distance from the centre are zero, which lets the decimator skip them.
inline constexpr double kOSEQhalf[33] = {
    0.0, -0.000016, 0.0, 0.000067, 0.0, -0.000189, 0.0, 0.000438, 0.0, -0.000891, 0.0, 0.001653,
    0.0, -0.002862, 0.0, 0.00469,  0.0, -0.007364, 0.0, 0.011189, 0.0, -0.016631, 0.0, 0.0245,
    0.0, -0.036479, 0.0, 0.056928, 0.0, -0.101933, 0.0, 0.316897, 0.5};

template <int N> class HalfBandFIR
{
public:
    static_assert(N % 4 == 1, "a half-band kernel has 4m + 1 taps");
    static constexpr int length = N;
    static constexpr int centreTap = (N - 1) / 2;
    // The newest pair sits at H[0] (second) and H[1] (first), so the pair given 16 calls ago has
    // its first sample at H[31]: a delay of 16 base-rate samples.
    static constexpr int centre = centreTap - 1;

    // One decimator step on the pair (first, second) at twice the rate; returns one base-rate
    // sample. The factor 2 makes up for the zero stuffing. taps holds centreTap + 1 values.
    double processOSEQ(const double* taps, double first, double second) noexcept;

    void reset() noexcept { history.fill(0.0); }

    std::array<double, N> history{}; // H[0] newest
};

// One linear trapezoidal state-variable filter.
struct SvfRecord
{
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0; // passes its input until coefficients are set
    double ic1 = 0.0, ic2 = 0.0;

    double process(double x) noexcept;
    void setCoefficients(double t, double k, double newM0, double newM1, double newM2) noexcept;
    void clear() noexcept { ic1 = ic2 = 0.0; }
};

// The first-order line stage of one channel.
struct LineStage
{
    double negPrevIn = 0.0; // -xd of the previous sample
    double prevOut = 0.0;   // y of the previous sample
    double c = 0.0, e = 0.0, f = 1.0, g = 0.0;
};

namespace kernel
{

constexpr int kChunk = 64;     // frames per pass of the kernel
constexpr int kS2History = 33; // second samples of the last 33 pairs (H[0], H[2], ..., H[64])
constexpr int kS1History = 32; // first samples of the last 32 pairs (H[1], H[3], ..., H[63])
constexpr int kTapPairs = 16;  // non-zero taps on one side of the centre

struct Coeffs
{
    double a1, a2, a3, m0, m1, m2;
};

// The records that can run in a block, in signal order.
enum Stage
{
    kStageHpf1,
    kStageLpf,
    kStageHpf2,
    kStageLf,
    kStageLmf,
    kStageHmf,
    kStageHf,
    kNumStages
};

// What one block needs, packed for the kernel: constants shared by both channels, memories
// interleaved as [left, right] pairs, decimator histories oldest first with room for one pass.
// Plain data so the portable and the FMA build can share it.
struct Block
{
    double negC, e, negG, f;
    double gIn, gOut;
    int filtersIn, lfBell, hfBell;
    Coeffs stage[kNumStages];
    double centreTap;
    double taps[kTapPairs]; // from the centre outward: h[31], h[29], ..., h[1]

    alignas(32) double negPrevIn[2];
    alignas(32) double prevOut[2];
    alignas(32) double ic1[kNumStages][2];
    alignas(32) double ic2[kNumStages][2];

    // One spare frame each, so passes two frames wide may run past an odd end.
    alignas(32) double s2[(kS2History + kChunk + 1) * 2];
    alignas(32) double s1[(kS1History + kChunk + 1) * 2];
    alignas(32) double u[(kChunk + 1) * 2]; // line stage out, base-rate filters in
};

void runPortable(Block& b, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples) noexcept;
// Only called when fmaBuilt() and the processor has FMA and AVX2.
void runFma(Block& b, const float* inL, const float* inR, float* outL, float* outR,
            int numSamples) noexcept;
bool fmaBuilt() noexcept;

} // namespace kernel

// Flush-to-zero and denormals-are-zero for the life of the object, on processors where the
// control register has them; the caller's mode comes back at the end. Writes the register only
// when the mode has to change, so a caller that already flushes pays one read.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned long long saved = 0;
    bool changed = false;
};

class Engine
{
public:
    enum RecordIndex
    {
        kHpf1,
        kHpf2,
        kLpf,
        kLfShelf,
        kLfBell,
        kLmf,
        kHmf,
        kHfShelf,
        kHfBell,
        kNumRecords
    };
    static constexpr int kNumChannels = 2;
    static constexpr int kLatency = HalfBandFIR<65>::centreTap / 2;

    // A record's frequency is kept below this fraction of the record's own rate, so its
    // tangent never passes the pole and the filter stays stable at every sample rate.
    static constexpr double kMaxRelativeHz = 0.45;

    // A memory larger than this (120 dB over full scale, some 30 dB above what a +40 dBFS signal
    // through every boost leaves) cannot come from a signal a host passes on: the channel
    // starts afresh, as after a sample that is not a number.
    static constexpr double kMaxMemory = 1e6;

    Engine() noexcept;

    // Settings: plain values, written by the port between blocks.
    double sampleRate = 48000.0;
    double inputDb = 0.0;
    double hfKHz = 8.0;
    double hfGainDb = 0.0;
    double hmfHz = 3000.0;
    double hmfQ = 0.5;
    double hmfGainDb = 0.0;
    double hpfHz = 16.0;
    double lfHz = 120.0;
    double lfGainDb = 0.0;
    double lmfHz = 500.0;
    double lmfQ = 0.5;
    double lmfGainDb = 0.0;
    double lpfHz = 20000.0;
    double outputDb = 0.0;
    int filtersIn = 0;
    int lfBell = 0;
    int hfBell = 0;

    // Clears every memory: line stages, all eighteen records and both decimators.
    void reset() noexcept;

    // In place is allowed (each input sample is read before its output is written). Both
    // channels are needed; a block of 0 or fewer samples only recomputes the coefficients.
    void processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int numSamples) noexcept;

    void updateCoeffs() noexcept;

    // The base-rate filters of one channel for one sample.
    double filterLow(int channel, double x) noexcept;

    const SvfRecord& record(int channel, int index) const noexcept
    {
        return records[channel][index];
    }
    const LineStage& lineStage(int channel) const noexcept { return line[channel]; }
    const HalfBandFIR<65>& decimator(int channel) const noexcept { return decimators[channel]; }

    // True when this processor can run the FMA/AVX2 kernel and it was built in.
    static bool fastPathSupported() noexcept;
    // Forces the portable kernel (tests compare the two); the default is the fastest available.
    void setPortableOnly(bool on) noexcept { portableOnly = on; }
    bool usesFastPath() const noexcept { return fastPath && !portableOnly; }

private:
    void updateLineStage() noexcept;
    void scrubRunaways() noexcept;

    LineStage line[kNumChannels];
    SvfRecord records[kNumChannels][kNumRecords];
    HalfBandFIR<65> decimators[kNumChannels];
    double gIn = 1.0;
    double gOut = 1.0;
    kernel::Block block{};
    bool fastPath = false;
    bool portableOnly = false;
};

template <int N>
double HalfBandFIR<N>::processOSEQ(const double* taps, double first, double second) noexcept
{
    double acc = taps[centreTap] * history[centre];
    for (int k = 1; k <= centre; ++k)
        acc = std::fma(taps[centreTap - k], history[centre - k] + history[centre + k], acc);
    const double result = 2.0 * acc;

    for (int j = N - 1; j >= 2; --j)
        history[j] = history[j - 2];
    history[1] = first;
    history[0] = second;
    return result;
}

} // namespace brova
