// SPDX-License-Identifier: MIT
#include "winui/held_input.h"

#include <windows.h>

namespace {

// What the user gives: keys, clicks on windows and frames, files dropped,
// and the close box or Alt+F4, which arrive as a posted system command.
bool IsUserInput(const MSG& message) {
  UINT id = message.message;
  return (id >= WM_KEYFIRST && id <= WM_KEYLAST) || (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST) ||
         (id >= WM_NCMOUSEMOVE && id <= WM_NCXBUTTONDBLCLK) || id == WM_NCMOUSEHOVER ||
         id == WM_NCMOUSELEAVE || id == WM_MOUSEHOVER || id == WM_MOUSELEAVE ||
         id == WM_DROPFILES || id == WM_SYSCOMMAND || id == WM_CLOSE || id == WM_COMMAND ||
         id == WM_INPUT;
}

// Takes every queued message, dispatching only the system's own. Taking
// WM_QUIT clears the quit: it is asked for again, for the event loop to find.
void TakeQueued() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (!IsUserInput(message)) DispatchMessageW(&message);
  }
}

}  // namespace

// Often enough for the system (it marks a window hung after 5 s without an
// answer) and to paint; rarely enough to cost nothing beside the mails.
void AnswerSystemDuringRun() {
  constexpr ULONGLONG kEveryMilliseconds = 50;
  static ULONGLONG last = 0;
  ULONGLONG now = GetTickCount64();
  if (now - last < kEveryMilliseconds) return;
  last = now;
  TakeQueued();
}

void DropQueuedInput() { TakeQueued(); }
