// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <stdexcept>

#include "conversion/platform/win32/system_text.h"

// A form is a modeless dialog made from its template in the resources; its
// messages go to the form object's Message, which returns TRUE for those it
// handled. The form learns its window before the first message it handles.
template <class Form>
INT_PTR CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<Form*>(lParam)->window = window;
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, DWLP_USER));
  return form != nullptr ? form->Message(message, wParam, lParam) : FALSE;
}

// A form whose template cannot be made into a window is an error of the
// start-up, reported with the system's reason.
template <class Form>
void CreateForm(int templateId, HWND owner, Form* form) {
  if (CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                         FormProcedure<Form>, reinterpret_cast<LPARAM>(form)) == nullptr) {
    throw std::runtime_error(SystemText(GetLastError()));
  }
}
