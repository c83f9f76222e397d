// SPDX-License-Identifier: MIT
#include "winui/Unit3.h"

#include <commctrl.h>

#include "winui/Unit1.h"
#include "winui/controls.h"
#include "winui/form_window.h"
#include "winui/resource.h"
#include "winui/work_area_fit.h"

TForm3* Form3 = nullptr;

// Owned by the main window: above it, and off the taskbar.
TForm3::TForm3(HWND owner) {
  CreateForm(IDD_TFORM3, owner, this);
  SendDlgItemMessageW(window, TForm3_ProgressBar1, PBM_SETRANGE32, 0, 100);
  SendDlgItemMessageW(window, TForm3_ProgressBar1, PBM_SETSTEP, 5, 0);
  SetWindowPos(window, nullptr, 323, 269, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitInWorkArea(window);
  workingText_ = ControlText(window, TForm3_Label1);
  FitLabel();
}

TForm3::~TForm3() { DestroyWindow(window); }

void TForm3::Begin() {
  SetLabelText(workingText_);
  EnableWindow(GetDlgItem(window, TForm3_Button1), FALSE);
}

// The bar's animation runs on the event loop, which a run does not let run:
// a step back is drawn at once, so the bar goes one past and back.
void TForm3::SetPosition(int percent) {
  HWND bar = GetDlgItem(window, TForm3_ProgressBar1);
  if (percent < 100) SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent + 1), 0);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void TForm3::SetLabelText(std::string_view text) {
  std::string lines(text);
  // A static control breaks lines at CR LF.
  for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2)) {
    if (at == 0 || lines[at - 1] != '\r') lines.insert(at++, 1, '\r');
  }
  SetControlText(window, TForm3_Label1, lines);
  FitLabel();
}

// Close takes the focus, so that Enter closes the window after a run.
void TForm3::EnableClose() {
  HWND button = GetDlgItem(window, TForm3_Button1);
  EnableWindow(button, TRUE);
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

// The run does not return to the event loop: the window is painted here.
void TForm3::Show() {
  ShowWindow(window, SW_SHOW);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm3::Button1Click() {
  ShowWindow(window, SW_HIDE);
  ShowWindow(Form1->window, SW_SHOW);
  SetForegroundWindow(Form1->window);
}

// The label sizes itself to its text.
void TForm3::FitLabel() {
  HWND label = GetDlgItem(window, TForm3_Label1);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
  HDC context = GetDC(label);
  HGDIOBJ old =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT bounds{};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX);
  SelectObject(context, old);
  ReleaseDC(label, context);
  SetWindowPos(label, nullptr, 0, 0, bounds.right, bounds.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
}

INT_PTR TForm3::Message(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == TForm3_Button1) Button1Click();
      return TRUE;
    case WM_CLOSE:
      // Closing only hides it; its state stays.
      ShowWindow(window, SW_HIDE);
      return TRUE;
    default:
      return FALSE;
  }
}
