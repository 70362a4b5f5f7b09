#include "units/ombrix/BrovaFma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_HAVE_FMA_REFERENCE 1

namespace
{
// The processor's own instruction: what the fast kernel computes.
__attribute__((target("fma"))) double hardwareFma(double a, double b, double c)
{
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

bool hardwareHasFma()
{
    return __builtin_cpu_supports("fma");
}
} // namespace
#endif

namespace
{

std::uint64_t bitsOf(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double fromBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

bool sameResult(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}

// Values whose fused results are hard: halfway cases, cancellation, the subnormal range and the
// edge of overflow, beside ordinary audio-sized numbers.
std::vector<double> edgeValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v{0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          1.0 + 0x1p-52,
                          1.0 - 0x1p-53,
                          0x1p-1022,
                          0x1p-1074,
                          -0x1p-1074,
                          0x1.fffffffffffffp-1023,
                          0x1.fffffffffffffp1023,
                          -0x1.fffffffffffffp1023,
                          0x1p512,
                          0x1p-537,
                          0x1p-538,
                          0x1.8p-1074,
                          3.0,
                          1.0 / 3.0,
                          0.1,
                          inf,
                          -inf,
                          std::numeric_limits<double>::quiet_NaN()};
    return v;
}

} // namespace

TEST(FusedMultiplyAdd, KnownResults)
{
    using brova::fusedMultiplyAdd;
    // (1 + 2^-52)(1 - 2^-52) = 1 - 2^-104: a plain multiply rounds it to 1 first.
    EXPECT_EQ(fusedMultiplyAdd(1.0 + 0x1p-52, 1.0 - 0x1p-52, -1.0), -0x1p-104);
    EXPECT_EQ(fusedMultiplyAdd(2.0, 3.0, 4.0), 10.0);
    // Halfway between two doubles: ties go to the even one.
    EXPECT_EQ(fusedMultiplyAdd(1.0, 1.0, 0x1p-53), 1.0);
    EXPECT_EQ(fusedMultiplyAdd(1.0 + 0x1p-52, 1.0, 0x1p-53), 1.0 + 0x1p-51);
    // The tie is broken by a product bit far below it.
    EXPECT_EQ(fusedMultiplyAdd(1.0 + 0x1p-52, 0x1p-53, 1.0), 1.0 + 0x1p-52);
    EXPECT_EQ(fusedMultiplyAdd(0x1p-1074, 0.5, 0.0), 0.0);
    EXPECT_EQ(fusedMultiplyAdd(0x1p-1074, 0.75, 0.0), 0x1p-1074);
    EXPECT_TRUE(std::signbit(fusedMultiplyAdd(-0x1p-1074, 0x1p-10, 0.0)));
    EXPECT_FALSE(std::signbit(fusedMultiplyAdd(1.0, 1.0, -1.0)));
    EXPECT_EQ(fusedMultiplyAdd(0x1p1023, 2.0, -0x1p1023), 0x1p1023);
    EXPECT_TRUE(std::isinf(fusedMultiplyAdd(0x1p1023, 2.0, 0.0)));
    EXPECT_TRUE(std::isnan(fusedMultiplyAdd(std::numeric_limits<double>::infinity(), 0.0, 1.0)));
    EXPECT_EQ(fusedMultiplyAdd(0x1p1000, 0x1p1000, -std::numeric_limits<double>::infinity()),
              -std::numeric_limits<double>::infinity());
}

#if QM_HAVE_FMA_REFERENCE

TEST(FusedMultiplyAdd, MatchesTheProcessorsInstruction)
{
    if (!hardwareHasFma())
        GTEST_SKIP() << "this processor has no FMA instruction to compare with";

    std::mt19937_64 random(20261231);
    long mismatches = 0;
    const auto check = [&](double a, double b, double c)
    {
        const double ours = brova::fusedMultiplyAdd(a, b, c);
        const double theirs = hardwareFma(a, b, c);
        if (!sameResult(ours, theirs) && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << "fma(" << a << ", " << b << ", " << c
                          << ") = " << ours << ", the processor gives " << theirs;
    };

    const auto edges = edgeValues();
    for (double a : edges)
        for (double b : edges)
            for (double c : edges)
                check(a, b, c);

    std::uniform_real_distribution<double> audio(-4.0, 4.0);
    std::uniform_int_distribution<int> near(-60, 60);
    for (int i = 0; i < 1000000; ++i)
    {
        // Any bit pattern: every exponent, subnormals, infinities and NaNs.
        check(fromBits(random()), fromBits(random()), fromBits(random()));
        // Sizes the kernel meets, and a third operand close to minus the product, where the
        // sum cancels and every bit of the product counts.
        const double a = audio(random), b = audio(random);
        check(a, b, audio(random));
        check(a, b, std::ldexp(-a * b, near(random) / 30));
        // Exponents close together, for products and sums that reach the subnormal range.
        const double tiny = std::ldexp(audio(random), -1000 - near(random));
        check(tiny, std::ldexp(audio(random), -30), std::ldexp(audio(random), -1060));
    }
    EXPECT_EQ(mismatches, 0);
}

#endif
