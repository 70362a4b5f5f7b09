#pragma once

// Counts the allocations made through the global operator new on the calling thread, so a test
// can prove that a real-time path allocates nothing. Linked only into the allocation tests.

namespace qmtest
{

long long allocationsOnThisThread() noexcept;

} // namespace qmtest
