#pragma once

// A correctly rounded fused multiply-add in plain integer arithmetic, for the portable kernel.
//
// The portable lanes must give exactly what the processor's FMA instruction gives, so that a
// machine without FMA sounds like one with it. The C library's fma() cannot be trusted for that:
// some runtimes (mingw-w64's among them) compute it with a double rounding. This one forms the
// exact 106-bit product, adds the third operand in a 128-bit frame with the bits shifted out
// kept as a sticky bit, and rounds once to nearest-even, subnormal and overflowing results
// included. It uses no 128-bit compiler type, so that every compiler builds it.

#include <cstdint>
#include <cstring>

namespace brova
{

namespace fmadetail
{

struct U128
{
    std::uint64_t hi = 0, lo = 0;
};

inline int highestBit64(std::uint64_t x) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return 63 - __builtin_clzll(x);
#else
    int n = 0;
    for (int step = 32; step > 0; step /= 2)
        if ((x >> (n + step)) != 0)
            n += step;
    return n;
#endif
}

inline int highestBit(U128 x) noexcept
{
    return x.hi != 0 ? 64 + highestBit64(x.hi) : highestBit64(x.lo);
}

inline U128 multiply(std::uint64_t a, std::uint64_t b) noexcept
{
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
}

inline U128 shiftLeft(U128 x, int n) noexcept
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {x.lo << (n - 64), 0};
    return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
}

// Shifts right and ors every bit shifted out into the lowest bit, which keeps the rounding
// decision of any later addition or subtraction exact while enough guard bits remain.
inline U128 shiftRightSticky(U128 x, int n) noexcept
{
    if (n == 0)
        return x;
    if (n >= 128)
        return {0, (x.hi | x.lo) != 0 ? 1u : 0u};
    U128 r;
    std::uint64_t lost;
    if (n >= 64)
    {
        r = {0, n == 64 ? x.hi : x.hi >> (n - 64)};
        lost = x.lo | (n == 64 ? 0 : x.hi << (128 - n));
    }
    else
    {
        r = {x.hi >> n, (x.lo >> n) | (x.hi << (64 - n))};
        lost = x.lo << (64 - n);
    }
    r.lo |= lost != 0 ? 1u : 0u;
    return r;
}

inline U128 add(U128 a, U128 b) noexcept
{
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}

inline U128 subtract(U128 a, U128 b) noexcept
{
    return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}

inline bool less(U128 a, U128 b) noexcept
{
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}

inline std::uint64_t bitsOf(double x) noexcept
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline double fromBits(std::uint64_t u) noexcept
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

inline bool finite(std::uint64_t bits) noexcept
{
    return ((bits >> 52) & 0x7ff) != 0x7ff;
}

// A finite, non-zero magnitude as mantissa * 2^exponent, with the mantissa's top bit moved to
// bit 125 of the frame (two bits of headroom for the carry of an addition).
struct Scaled
{
    U128 mantissa;
    int exponent;
};

constexpr int kTop = 125;

inline Scaled scale(U128 m, int exponent) noexcept
{
    const int shift = kTop - highestBit(m);
    return {shiftLeft(m, shift), exponent - shift};
}

inline void split(std::uint64_t bits, std::uint64_t& mantissa, int& exponent) noexcept
{
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    mantissa = bits & 0xfffffffffffffull;
    if (field == 0)
        exponent = -1074;
    else
    {
        mantissa |= 1ull << 52;
        exponent = field - 1075;
    }
}

} // namespace fmadetail

// x * y + z with one rounding to nearest-even, as IEEE 754's fusedMultiplyAdd.
inline double fusedMultiplyAdd(double x, double y, double z) noexcept
{
    using namespace fmadetail;
    const std::uint64_t bx = bitsOf(x), by = bitsOf(y), bz = bitsOf(z);

    // Infinities and NaNs, and a zero operand, round nothing: the plain operations give the
    // IEEE result, except an infinite or NaN z against a product that would overflow.
    if (!finite(bx) || !finite(by))
        return x * y + z;
    if (!finite(bz))
        return z;
    if (x == 0.0 || y == 0.0)
        return x * y + z;
    if (z == 0.0)
        return x * y; // one rounding of the exact product, with its own sign when it underflows

    std::uint64_t mx, my, mz;
    int ex, ey, ez;
    split(bx, mx, ex);
    split(by, my, ey);
    split(bz, mz, ez);
    const bool productNegative = ((bx ^ by) >> 63) != 0;
    const bool zNegative = (bz >> 63) != 0;

    Scaled p = scale(multiply(mx, my), ex + ey);
    Scaled q = scale({0, mz}, ez);

    // The larger magnitude first; the other is aligned to it.
    bool negative = productNegative;
    const bool zLarger =
        q.exponent > p.exponent || (q.exponent == p.exponent && less(p.mantissa, q.mantissa));
    if (zLarger)
    {
        const Scaled t = p;
        p = q;
        q = t;
        negative = zNegative;
    }
    const U128 aligned = shiftRightSticky(q.mantissa, p.exponent - q.exponent);
    const U128 sum =
        productNegative == zNegative ? add(p.mantissa, aligned) : subtract(p.mantissa, aligned);
    if (sum.hi == 0 && sum.lo == 0)
        return 0.0; // an exact zero of opposite terms is +0 when rounding to nearest

    // Round to 53 significant bits, or to the subnormal grid where the result is that small.
    const int top = highestBit(sum);
    int cut = top - 52;
    const int lowestExponent = -1074;
    if (p.exponent + cut < lowestExponent)
        cut = lowestExponent - p.exponent;

    std::uint64_t significand;
    if (cut <= 0)
        significand = shiftLeft(sum, -cut).lo;
    else if (cut >= 128)
        significand = 0;
    else
    {
        U128 q128;
        if (cut >= 64)
            q128 = {0, cut == 64 ? sum.hi : sum.hi >> (cut - 64)};
        else
            q128 = {sum.hi >> cut, (sum.lo >> cut) | (sum.hi << (64 - cut))};
        significand = q128.lo;
        const U128 back = shiftLeft(q128, cut);
        const U128 remainder = subtract(sum, back);
        const U128 half = shiftLeft({0, 1}, cut - 1);
        if (less(half, remainder) || (!less(remainder, half) && (significand & 1) != 0))
            ++significand;
    }

    const std::uint64_t sign = negative ? 1ull << 63 : 0;
    int exponent = p.exponent + cut; // of the significand's lowest bit
    if (significand == 0)
        return fromBits(sign);
    if (significand >> 53)
    {
        significand >>= 1; // rounding carried into a new bit; the dropped bit is zero
        ++exponent;
    }
    if ((significand >> 52) == 0)
        return fromBits(sign | significand); // subnormal (or the carry into the smallest normal)
    const int field = exponent + 1075;
    if (field >= 0x7ff)
        return fromBits(sign | (0x7ffull << 52));
    return fromBits(sign | (static_cast<std::uint64_t>(field) << 52) |
                    (significand & 0xfffffffffffffull));
}

} // namespace brova
