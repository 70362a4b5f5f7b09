/*
 * Checks that OmbrixPort's apply and process allocate nothing on the calling thread once the port
 * is prepared. The second test shows that the counter does register a heap allocation, without
 * which an unchanged count would prove nothing.
 */
#include "tests/alloc/AllocationCounter.h"

#include "units/ombrix/OmbrixPort.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{

TEST(OmbrixPortAllocation, ApplyAndProcessNeverAllocate)
{
    ombrix::OmbrixPort port;
    std::array<float, ombrix::kNumParams> values{};
    values.fill(0.7f);
    port.apply(values.data());
    port.prepare(44100.0, 1024);
    std::vector<float> left(1024, 0.25f), right(1024, -0.25f);

    const long long before = qmtest::allocationsOnThisThread();
    for (int block = 0; block < 50; ++block)
    {
        // The two switches run on periods of two and three blocks, so the first four blocks
        // already cover all four on/off combinations.
        values[ombrix::kFilters] = block % 2 == 0 ? 1.0f : 0.0f;
        values[ombrix::kLfBell] = block % 3 == 0 ? 1.0f : 0.0f;
        port.apply(values.data());
        // Lengths run from 1 to 1 + 49 * 20 = 981, within the 1024 prepared.
        const int n = 1 + block * 20;
        port.process(left.data(), right.data(), n);
        // A null right channel and an empty block are counted too.
        port.process(left.data(), nullptr, n);
        port.process(left.data(), right.data(), 0);
    }
    port.setReference(true);
    port.apply(values.data());
    port.process(left.data(), right.data(), 512);
    EXPECT_EQ(qmtest::allocationsOnThisThread(), before);
}

TEST(OmbrixPortAllocation, TheCounterSeesAllocations)
{
    const long long before = qmtest::allocationsOnThisThread();
    auto owned = std::make_unique<ombrix::OmbrixPort>();
    EXPECT_GT(qmtest::allocationsOnThisThread(), before);
}

} // namespace
