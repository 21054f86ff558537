// threads.hpp - what a run needs to know before it starts threads: the
// CPUs it may use, and the test seam that makes thread starts fail.
#pragma once

#include <cstdint>

namespace equ {

// The number of CPUs this process may run on (its affinity mask), at least 1.
std::int32_t usableCpuCount();

// Test seam for thread starts: after limitThreadStarts(k) only k more starts
// succeed and the rest fail as a system out of threads would fail them
// (std::system_error, resource_unavailable_try_again); kUnlimitedThreadStarts
// (or any negative count) lifts the limit.
inline constexpr int kUnlimitedThreadStarts = -1;
void limitThreadStarts(int count);
// Called before each thread start; throws as above once the limit is spent.
void checkThreadStart();

}  // namespace equ
