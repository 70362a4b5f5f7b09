#pragma once

// Counts the allocations made on the calling thread, so a test can prove that a real-time path
// allocates nothing: through the global operator new, and, where the build counts them
// (RealtimeCalls::counted), through malloc, calloc, realloc and the aligned forms too. An
// operator new counts twice: once itself, once its malloc. Linked only into the allocation tests.

#include "tests/support/RealtimeCalls.h"

namespace qmtest
{

long long allocationsOnThisThread() noexcept;
// Everything a real-time path must not call, frees and locks included, where counted.
RealtimeCalls forbiddenCallsOnThisThread() noexcept;

} // namespace qmtest
