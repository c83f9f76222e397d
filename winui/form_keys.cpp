// SPDX-License-Identifier: MIT
#include "winui/form_keys.h"

#include "winui/Unit1.h"
#include "winui/Unit2.h"
#include "winui/Unit3.h"

namespace {

bool Within(HWND form, HWND window) { return window == form || IsChild(form, window); }

}  // namespace

bool TakeFormKey(MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
      Within(Form2->window, message.hwnd)) {
    Form2->Button1Click();
    return true;
  }
  for (HWND form : {Form1->window, Form2->window, Form3->window}) {
    if (!IsDialogMessageW(form, &message)) continue;
    // Tab and the arrows move the focus, maybe to a control scrolled away.
    if (form == Form1->window && message.message == WM_KEYDOWN) Form1->ShowFocus();
    return true;
  }
  return false;
}
