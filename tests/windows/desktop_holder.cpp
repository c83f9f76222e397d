// SPDX-License-Identifier: MIT
// Holds Wine's desktop through a test run: while a process with a window
// lives, Wine's desktop process (explorer.exe) does not end between tests,
// so no test's program starts it again and hands it that test's output
// pipes, which it would hold open, and the test would wait for, to the end.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  HWND window =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
