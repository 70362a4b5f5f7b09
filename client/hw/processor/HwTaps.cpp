#include "client/hw/processor/HwTaps.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace qelmora::hw
{
namespace
{
// Strict floating point keeps a plain loop as one long chain of dependent additions, which
// made the meters a tenth of the engine's cost. Independent lanes remove the chain; the squares
// of floats are exact in double, so only the order of the additions differs. The lanes of both
// channels are summed as a tree, once a measurement: at 32 frames a block the reductions had
// cost more than the lanes.
#if defined(__SSE2__)
void accumulateSse2(const float* const (&channels)[2], int n, float& peak,
                    double& sumSquares) noexcept
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks = _mm_setzero_ps();
    __m128d sums[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    float tailPeak = 0.0f;
    double tailSum = 0.0;
    for (const auto* samples : channels)
    {
        if (samples == nullptr)
            continue;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const __m128 a = _mm_loadu_ps(samples + i);
            const __m128 b = _mm_loadu_ps(samples + i + 4);
            // The peak is the second operand, so a NaN sample leaves it as it was.
            peaks = _mm_max_ps(_mm_and_ps(a, absMask), peaks);
            peaks = _mm_max_ps(_mm_and_ps(b, absMask), peaks);
            const __m128d a0 = _mm_cvtps_pd(a), a1 = _mm_cvtps_pd(_mm_movehl_ps(a, a));
            const __m128d b0 = _mm_cvtps_pd(b), b1 = _mm_cvtps_pd(_mm_movehl_ps(b, b));
            sums[0] = _mm_add_pd(sums[0], _mm_mul_pd(a0, a0));
            sums[1] = _mm_add_pd(sums[1], _mm_mul_pd(a1, a1));
            sums[2] = _mm_add_pd(sums[2], _mm_mul_pd(b0, b0));
            sums[3] = _mm_add_pd(sums[3], _mm_mul_pd(b1, b1));
        }
        for (; i < n; ++i)
        {
            const auto v = samples[i];
            tailPeak = juce::jmax(tailPeak, std::abs(v));
            tailSum += static_cast<double>(v) * static_cast<double>(v);
        }
    }
    __m128 m = _mm_max_ps(peaks, _mm_movehl_ps(peaks, peaks));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    peak = juce::jmax(juce::jmax(peak, _mm_cvtss_f32(m)), tailPeak);

    const __m128d s = _mm_add_pd(_mm_add_pd(sums[0], sums[1]), _mm_add_pd(sums[2], sums[3]));
    sumSquares += _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s))) + tailSum;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_METER_AVX 1
// The same lanes four doubles wide, for processors that have them. Both channels advance in
// one loop, so that each sum's chain of additions is half as long: at 32 frames a block the
// meters' cost is the latency of that chain and of the reductions after it.
__attribute__((target("avx"), always_inline)) inline void takeAvx(const float* samples,
                                                                  __m256 absMask, __m256& peaks,
                                                                  __m256d& sumLo,
                                                                  __m256d& sumHi) noexcept
{
    const __m256 a = _mm256_loadu_ps(samples);
    // The peak is the second operand, so a NaN sample leaves it as it was.
    peaks = _mm256_max_ps(_mm256_and_ps(a, absMask), peaks);
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(a));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
    sumLo = _mm256_add_pd(sumLo, _mm256_mul_pd(lo, lo));
    sumHi = _mm256_add_pd(sumHi, _mm256_mul_pd(hi, hi));
}

__attribute__((target("avx"))) void accumulateAvx(const float* const (&channels)[2], int n,
                                                  float& peak, double& sumSquares) noexcept
{
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 peaks[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256d sums[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(),
                       _mm256_setzero_pd()};
    const float* const left = channels[0] != nullptr ? channels[0] : channels[1];
    const float* const right = channels[0] != nullptr ? channels[1] : nullptr;
    int i = 0;
    if (left != nullptr)
    {
        if (right != nullptr)
            for (; i + 8 <= n; i += 8)
            {
                takeAvx(left + i, absMask, peaks[0], sums[0], sums[1]);
                takeAvx(right + i, absMask, peaks[1], sums[2], sums[3]);
            }
        else
            for (; i + 16 <= n; i += 16)
            {
                takeAvx(left + i, absMask, peaks[0], sums[0], sums[1]);
                takeAvx(left + i + 8, absMask, peaks[1], sums[2], sums[3]);
            }
    }

    // What is left is under 16 samples: two short chains instead of one.
    float tailPeak = 0.0f;
    double tailSums[2] = {0.0, 0.0};
    for (const auto* samples : {left, right})
    {
        if (samples == nullptr)
            continue;
        for (int j = i; j < n; ++j)
        {
            const auto v = samples[j];
            tailPeak = juce::jmax(tailPeak, std::abs(v));
            tailSums[j & 1] += static_cast<double>(v) * static_cast<double>(v);
        }
    }
    const __m256 p8 = _mm256_max_ps(peaks[0], peaks[1]);
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(p8), _mm256_extractf128_ps(p8, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    peak = juce::jmax(juce::jmax(peak, _mm_cvtss_f32(m)), tailPeak);

    const __m256d s4 =
        _mm256_add_pd(_mm256_add_pd(sums[0], sums[1]), _mm256_add_pd(sums[2], sums[3]));
    const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(s4), _mm256_extractf128_pd(s4, 1));
    sumSquares += _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s))) + (tailSums[0] + tailSums[1]);
}

bool cpuHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// Settled when the library loads, so the audio thread never meets a guarded first use.
const bool hasAvx = cpuHasAvx();
#endif

void accumulate(const float* const (&channels)[2], int n, float& peak, double& sumSquares) noexcept
{
#if defined(QM_METER_AVX)
    if (hasAvx)
    {
        accumulateAvx(channels, n, peak, sumSquares);
        return;
    }
#endif
    accumulateSse2(channels, n, peak, sumSquares);
}
#else
void accumulate(const float* const (&channels)[2], int n, float& peak, double& sumSquares) noexcept
{
    constexpr int lanes = 8;
    float peaks[lanes] = {};
    double sums[lanes] = {};
    for (const auto* samples : channels)
    {
        if (samples == nullptr)
            continue;
        int i = 0;
        for (; i + lanes <= n; i += lanes)
            for (int k = 0; k < lanes; ++k)
            {
                const auto v = samples[i + k];
                peaks[k] = juce::jmax(peaks[k], std::abs(v));
                sums[k] += static_cast<double>(v) * static_cast<double>(v);
            }
        for (; i < n; ++i)
        {
            const auto v = samples[i];
            peaks[i & 7] = juce::jmax(peaks[i & 7], std::abs(v));
            sums[i & 7] += static_cast<double>(v) * static_cast<double>(v);
        }
    }
    for (int k = 0; k < lanes; ++k)
        peak = juce::jmax(peak, peaks[k]);
    sumSquares +=
        ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}
#endif
} // namespace

void measureInto(const float* left, const float* right, int n, float& peak,
                 float& meanSquare) noexcept
{
    peak = 0.0f;
    meanSquare = 0.0f;
    const auto counted = ((left != nullptr ? 1 : 0) + (right != nullptr ? 1 : 0)) * n;
    if (n <= 0 || counted == 0)
        return;

    const float* const channels[2] = {left, right};
    double sumSquares = 0.0;
    accumulate(channels, n, peak, sumSquares);
    meanSquare = static_cast<float>(sumSquares * (1.0 / counted));
}

void Taps::tapOutput(const float* left, const float* right, int n, MeterFrame& frame,
                     bool streams) noexcept
{
    measureInto(left, right, n, frame.outPeak, frame.outMeanSquare);
    frame.numSamples = n;

    if (streams && left != nullptr)
    {
        outMid.pushMid(left, right, n);
        outSide.pushSide(left, right, n);
    }

    lastGr.store(frame.gainReductionDb, std::memory_order_relaxed);

    int start1, size1, start2, size2;
    frameFifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 > 0)
    {
        frames[static_cast<size_t>(start1)] = frame;
        frameFifo.finishedWrite(1);
        frameReset.wrote(1);
    }
}

int Taps::readFrames(MeterFrame* dest, int maxFrames) noexcept
{
    discardFramesIfReset();
    int start1, size1, start2, size2;
    frameFifo.prepareToRead(juce::jmax(0, maxFrames), start1, size1, start2, size2);
    std::copy(frames.begin() + start1, frames.begin() + start1 + size1, dest);
    std::copy(frames.begin() + start2, frames.begin() + start2 + size2, dest + size1);
    frameFifo.finishedRead(size1 + size2);
    frameReset.read(size1 + size2);
    return size1 + size2;
}

int Taps::numFramesReady() noexcept
{
    discardFramesIfReset();
    return frameFifo.getNumReady();
}

void Taps::requestReset() noexcept
{
    frameReset.request();
    inMid.requestReset();
    outMid.requestReset();
    outSide.requestReset();
}

void Taps::discardFramesIfReset() noexcept
{
    frameFifo.finishedRead(frameReset.skip(frameFifo.getNumReady()));
}

} // namespace qelmora::hw
