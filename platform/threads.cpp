// threads.cpp - the CPUs a run may use and the thread-start test seam.
#include "platform/threads.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace equ {

namespace {
std::atomic<int> gThreadStartsLeft{kUnlimitedThreadStarts};
}

void limitThreadStarts(int count) { gThreadStartsLeft = count; }

void checkThreadStart() {
  int left = gThreadStartsLeft.load();
  while (left >= 0) {
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    if (gThreadStartsLeft.compare_exchange_weak(left, left - 1)) return;
  }
}

std::int32_t usableCpuCount() {
  // The affinity mask, not the machine: under taskset or a cluster job's CPU
  // set the process may run on fewer CPUs than there are. The mask is sized
  // for far more CPUs than any node has; sched_getaffinity fails with EINVAL
  // only when the kernel's mask is larger still, and then a larger one is tried.
  for (int cpus = 1024; cpus <= 65536; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    const int got = ::sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return std::max(count, 1);
    if (errno != EINVAL) break;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::int32_t>(online) : 1;
}

}  // namespace equ
