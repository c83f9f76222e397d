// SPDX-License-Identifier: MIT
#include "conversion/platform/temporary_cleanup.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "conversion/platform/win32/wide_text.h"

namespace {

// The console's handler runs on a thread of its own while the program goes
// on, so plain locking serves where Unix needs signal-safe storage.
std::mutex guard;
std::condition_variable deferralEnded;
std::wstring temporary;
int deferring = 0;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system
// shutting down: the temporary file goes, then the program ends with the
// status Windows gives an interrupted program (Wine's default handler would
// give 0, a success).
BOOL WINAPI RemoveAndDie(DWORD) {
  std::unique_lock<std::mutex> lock(guard);
  deferralEnded.wait(lock, [] { return deferring == 0; });
  if (!temporary.empty()) DeleteFileW(temporary.c_str());
  temporary.clear();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void RemoveTemporaryOnSignals() { SetConsoleCtrlHandler(RemoveAndDie, TRUE); }

void SetTemporaryToRemove(const std::string& path) {
  std::wstring wide = path.empty() ? std::wstring() : WidePath(path);
  std::lock_guard<std::mutex> lock(guard);
  temporary = std::move(wide);
}

SignalsDeferred::SignalsDeferred() {
  std::lock_guard<std::mutex> lock(guard);
  ++deferring;
}

SignalsDeferred::~SignalsDeferred() {
  std::lock_guard<std::mutex> lock(guard);
  --deferring;
  deferralEnded.notify_all();
}
