// The engine's kernel for processors with FMA and AVX2; this file is compiled with -mfma -mavx2
// and only ever entered after the processor's features were checked. Nothing here may call an
// inline function that other files share (a copy built with these flags could be picked by the
// linker for them): only intrinsics and the kernel templates instantiated with local lane types.

#include "units/ombrix/BrovaKernel.h"

#if defined(__FMA__) && defined(__AVX2__)

#include <immintrin.h>

namespace brova::kernel
{

namespace
{

template <int N> struct Lanes;

template <> struct Lanes<2>
{
    using V = __m128d;

    static V splat(double x) noexcept { return _mm_set1_pd(x); }
    static V load(const double* p) noexcept { return _mm_load_pd(p); }
    static void store(double* p, V a) noexcept { _mm_store_pd(p, a); }
    static V add(V a, V b) noexcept { return _mm_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm_mul_pd(a, b); }
    static V div(V a, V b) noexcept { return _mm_div_pd(a, b); }
    static V fma(V a, V b, V c) noexcept { return _mm_fmadd_pd(a, b, c); }
    static V fms(V a, V b, V c) noexcept { return _mm_fmsub_pd(a, b, c); }
    static V fnma(V a, V b, V c) noexcept { return _mm_fnmadd_pd(a, b, c); }
    static V neg(V a) noexcept { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }

    static V loadFrame(const float* left, const float* right, int i) noexcept
    {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
    }
    static void storeFrame(float* left, float* right, int i, V a) noexcept
    {
        const __m128 f = _mm_cvtpd_ps(a); // lanes: L, R
        _mm_store_ss(left + i, f);
        _mm_store_ss(right + i, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
    }
};

template <> struct Lanes<4>
{
    using V = __m256d;
    static constexpr bool kPairedSums = true;

    static V splat(double x) noexcept { return _mm256_set1_pd(x); }
    // Decimator windows start at any frame, so loads are unaligned.
    static V load(const double* p) noexcept { return _mm256_loadu_pd(p); }
    static void store(double* p, V a) noexcept { _mm256_storeu_pd(p, a); }
    static V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) noexcept { return _mm256_div_pd(a, b); }
    static V fma(V a, V b, V c) noexcept { return _mm256_fmadd_pd(a, b, c); }
    static V neg(V a) noexcept { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static V abs(V a) noexcept { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    // vmaxpd returns its second operand unless the first is greater, as the portable form does.
    static V maxOf(V a, V b) noexcept { return _mm256_max_pd(a, b); }
    static V less(V a, V b) noexcept { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V notAtMost(V a, V b) noexcept { return _mm256_cmp_pd(a, b, _CMP_NLE_UQ); }
    static V either(V a, V b) noexcept { return _mm256_or_pd(a, b); }
    static V select(V mask, V a, V b) noexcept { return _mm256_blendv_pd(b, a, mask); }
    static V keep(V mask, V a) noexcept { return _mm256_and_pd(mask, a); }
    static V withSignOf(V magnitude, V source) noexcept
    {
        const V sign = _mm256_set1_pd(-0.0);
        return _mm256_or_pd(_mm256_andnot_pd(sign, magnitude), _mm256_and_pd(sign, source));
    }
    static V flipSign(V a, V signMask) noexcept { return _mm256_xor_pd(a, signMask); }
    static V signOfParity(V magicked) noexcept
    {
        return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(magicked), 63));
    }
    static V pow2(V magicked) noexcept
    {
        const __m256i magicBits = _mm256_set1_epi64x(0x4338000000000000ll);
        const __m256i bias = _mm256_set1_epi64x(1023);
        const __m256i n = _mm256_sub_epi64(_mm256_castpd_si256(magicked), magicBits);
        return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(n, bias), 52));
    }

    static V throughFloat(V a) noexcept { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static V combine(__m128d lo, __m128d hi) noexcept { return _mm256_set_m128d(hi, lo); }
    static __m128d lowHalf(V a) noexcept { return _mm256_castpd256_pd128(a); }
    static __m128d highHalf(V a) noexcept { return _mm256_extractf128_pd(a, 1); }

    static void storeFrames(float* left, float* right, int i, V a, bool second) noexcept
    {
        const __m128 f = _mm256_cvtpd_ps(a); // lanes: L[i], R[i], L[i + 1], R[i + 1]
        _mm_store_ss(left + i, f);
        _mm_store_ss(right + i, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
        if (second)
        {
            _mm_store_ss(left + i + 1, _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_store_ss(right + i + 1, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    static void storeFourFrames(float* left, float* right, int i, V a, V b) noexcept
    {
        const __m128 f0 = _mm256_cvtpd_ps(a); // L[i], R[i], L[i + 1], R[i + 1]
        const __m128 f1 = _mm256_cvtpd_ps(b); // the same for i + 2 and i + 3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    }
};

} // namespace

void runFma(Block& b, const float* inL, const float* inR, float* outL, float* outR,
            int numSamples) noexcept
{
    runBlock<Lanes>(b, inL, inR, outL, outR, numSamples);
}

bool fmaBuilt() noexcept
{
    return true;
}

} // namespace brova::kernel

#else

namespace brova::kernel
{

void runFma(Block& b, const float* inL, const float* inR, float* outL, float* outR,
            int numSamples) noexcept
{
    runPortable(b, inL, inR, outL, outR, numSamples);
}

bool fmaBuilt() noexcept
{
    return false;
}

} // namespace brova::kernel

#endif
