// SPDX-License-Identifier: MIT
#include "conversion/platform/cores.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

// Counts the set bits of the process's affinity mask: a mask of 0x0B gives 3.
size_t UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<size_t>(std::popcount(static_cast<unsigned long long>(process)));
  }
  // hardware_concurrency may give 0 for unknown, so the floor is 1.
  return std::max(1u, std::thread::hardware_concurrency());
}
