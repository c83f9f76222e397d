// SPDX-License-Identifier: MIT
#include "winui/message_loop.h"

#include <windows.h>

#include "winui/form_keys.h"

// Pulls messages until WM_QUIT, whose wParam is the exit status; a key TakeFormKey handled must
// not be dispatched again.
int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TakeFormKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
