// SPDX-License-Identifier: MIT
#include "conversion/platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

// Counts the processors in this process's affinity mask; if that call fails, the hardware's count,
// at least 1.
size_t UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}
