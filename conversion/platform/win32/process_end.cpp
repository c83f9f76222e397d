// SPDX-License-Identifier: MIT
#include "conversion/platform/win32/process_end.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

// Flushes the C++ and C streams by hand, since TerminateProcess runs no exit handlers.
void EndProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  // Reached only if TerminateProcess fails.
  ExitProcess(static_cast<UINT>(status));
}
