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

namespace brova
{

// First half h[0] to h[32] of a symmetric 65-tap half-band low-pass; h[64 - i] = h[i]. Taps at an
// even distance from the centre are zero, which lets the decimator skip them.
inline constexpr double kOSEQhalf[33] = {
    0.0, -0.000016, 0.0, 0.000067, 0.0, -0.000189, 0.0, 0.000438, 0.0, -0.000891, 0.0, 0.001653,
    0.0, -0.002862, 0.0, 0.00469,  0.0, -0.007364, 0.0, 0.011189, 0.0, -0.016631, 0.0, 0.0245,
    0.0, -0.036479, 0.0, 0.056928, 0.0, -0.101933, 0.0, 0.316897, 0.5};

constexpr int kDecimatorTaps = 65;
constexpr int kDecimatorCentre = (kDecimatorTaps - 1) / 2; // index of h[32] in kOSEQhalf

// Plain settings, written by the port between blocks. The switches are 0 or 1.
struct Settings
{
    double sampleRate = 48000.0; // base rate, Hz
    double inputDb = 0.0;
    double hfKHz = 8.0;
    double hfGainDb = 0.0;
    double hmfHz = 3000.0;
    double hmfQ = 0.5; // normalised control, 0 to 1
    double hmfGainDb = 0.0;
    double hpfHz = 16.0;
    double lfHz = 120.0;
    double lfGainDb = 0.0;
    double lmfHz = 500.0;
    double lmfQ = 0.5; // normalised control, 0 to 1
    double lmfGainDb = 0.0;
    double lpfHz = 20000.0;
    double outputDb = 0.0;
    int filtersIn = 0;
    int lfBell = 0;
    int hfBell = 0;
};

// The width controls set Q = kMidQTop - kMidQSpan * control, from 0.78 down to 0.25.
constexpr double kMidQTop = 0.78;
constexpr double kMidQSpan = 0.53;

// A view of one trapezoidal state-variable record: coefficients and memories.
struct SvfRecord
{
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0; // passes its input until coefficients are set
    double ic1 = 0.0, ic2 = 0.0;
};

// A view of the first-order line stage of one channel.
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

constexpr int kNumRecords = 9; // see Engine::RecordIndex

struct Coeffs
{
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0; // passes its input until computed
};

// What follows the decimator: nothing, a gain, or the coupling high-pass and a gain.
enum OutputMode
{
    kOutputPlain,
    kOutputGain,
    kOutputCoupled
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

// The engine's whole state, laid out as the kernel uses it: constants shared by both channels,
// memories interleaved as [left, right] pairs, decimator histories oldest first with room for one
// pass. It stays in place between blocks. Plain data so the portable and the FMA build can share
// it.
struct Block
{
    double negC = 0.0, e = 0.0, negG = 0.0, f = 1.0;
    double gIn = 1.0, gOut = 1.0;
    double lineX = 0.0, linePrevIn = 0.0, linePrevOut = 0.0; // negC, e and negG over f
    double shapeScale = 1.0;                                 // the restoring gain over gIn
    int filtersIn = 0, lfBell = 0, hfBell = 0;
    Coeffs record[kNumRecords];
    int stageRecord[kNumStages] = {}; // the record each stage runs this block
    double centreTap = 0.0;
    double taps[kTapPairs] = {}; // from the centre outward: h[31], h[29], ..., h[1]

    int outputMode = kOutputPlain;
    alignas(32) double outGain[4] = {1.0, 1.0, 1.0, 1.0}; // [left, right] twice
    alignas(16) double hpB0[2] = {1.0, 1.0};
    alignas(16) double hpB1[2] = {};
    alignas(16) double hpA1[2] = {};
    alignas(16) double hpState[2] = {};
    alignas(16) double hpLast[2] = {}; // the block's last high-pass output

    alignas(32) double negPrevIn[2] = {};
    alignas(32) double prevOut[2] = {};
    alignas(32) double ic1[kNumRecords][2] = {};
    alignas(32) double ic2[kNumRecords][2] = {};

    // One spare frame each, so passes two frames wide may run past an odd end.
    alignas(32) double s2[(kS2History + kChunk + 1) * 2] = {};
    alignas(32) double s1[(kS1History + kChunk + 1) * 2] = {};
    alignas(32) double u[(kChunk + 1) * 2] = {};       // line stage out, base-rate filters in
    alignas(32) double pending[(kChunk + 1) * 2] = {}; // output stage in, for the next pass
    bool runaway[2] = {}; // per channel, after a block: a memory is not a number or too large
};

void runPortable(Block& b, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples) noexcept;
// Only called when fmaBuilt() and the processor has FMA and AVX2.
void runFma(Block& b, const float* inL, const float* inR, float* outL, float* outR,
            int numSamples) noexcept;
bool fmaBuilt() noexcept;

} // namespace kernel

// A static stage after the engine's own output, per channel (0 left, 1 right): a gain and,
// before it, a first-order high-pass y = b0 x + s, s = b1 x - a1 y. It takes the float output
// the engine alone would give and rounds every step as a plain loop over it would.
struct OutputStage
{
    bool on = false;       // off: the engine's output as it is
    bool highPass = false; // with the high-pass, not only the gain
    double gain[2] = {1.0, 1.0};
    double b0[2] = {1.0, 1.0};
    double b1[2] = {0.0, 0.0};
    double a1[2] = {0.0, 0.0};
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
    static_assert(kNumRecords == kernel::kNumRecords, "the kernel keeps every record");
    static constexpr int kNumChannels = 2;
    static constexpr int kLatency = kDecimatorCentre / 2;

    // A record's frequency is kept below this fraction of the record's own rate, so its
    // tangent never passes the pole and the filter stays stable at every sample rate.
    static constexpr double kMaxRelativeHz = 0.45;

    // A memory larger than this (120 dB over full scale, some 30 dB above what a +40 dBFS signal
    // through every boost leaves) cannot come from a signal a host passes on: the channel
    // starts afresh, as after a sample that is not a number.
    static constexpr double kMaxMemory = 1e6;

    Engine() noexcept;

    // Written between blocks; a block runs with the settings it starts with.
    Settings& settings() noexcept { return current; }
    const Settings& settings() const noexcept { return current; }

    // Clears every memory: line stages, all eighteen records and both decimators.
    void reset() noexcept;

    // In place is allowed (each input sample is read before its output is written). Both
    // channels are needed; a block of 0 or fewer samples only recomputes the coefficients.
    void processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int numSamples) noexcept;

    // Every coefficient from the settings. processBlock() recomputes only those whose settings
    // changed since the last block.
    void updateCoeffs() noexcept;

    // The output stage's settings; its high-pass memories are kept.
    void setOutputStage(const OutputStage& stage) noexcept;
    // Clears the output stage's memories.
    void clearOutputStage() noexcept;

    // Views of the state, for tests and probes.
    SvfRecord record(int channel, int index) const noexcept;
    LineStage lineStage(int channel) const noexcept;

    // True when this processor can run the FMA/AVX2 kernel and it was built in.
    static bool fastPathSupported() noexcept;
    // Forces the portable kernel (tests compare the two); the default is the fastest available.
    void setPortableOnly(bool on) noexcept { portableOnly = on; }
    bool usesFastPath() const noexcept { return fastPath && !portableOnly; }

private:
    void refresh(bool all) noexcept;
    void updateLineStage() noexcept;
    void scrubRunaways() noexcept;
    void clearChannel(int channel) noexcept;
    void finishOutputStage() noexcept;

    Settings current;
    Settings applied; // what the coefficients were last computed from
    bool computed = false;
    kernel::Block block;
    bool fastPath = false;
    bool portableOnly = false;
};

} // namespace brova
