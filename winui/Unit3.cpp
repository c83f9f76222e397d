// SPDX-License-Identifier: MIT
#include "winui/Unit3.h"

#include <commctrl.h>

#include "winui/Unit1.h"
#include "winui/controls.h"
#include "winui/form_window.h"
#include "winui/held_input.h"
#include "winui/resource.h"
#include "winui/work_area_fit.h"

TForm3* Form3 = nullptr;

// Owned by the main window: above it, and off the taskbar.
TForm3::TForm3(HWND owner) {
  CreateForm(IDD_TFORM3, owner, this);
  font_ = UseFormFont(window);
  SetProgramIcon(window);
  SendDlgItemMessageW(window, TForm3_ProgressBar1, PBM_SETRANGE32, 0, 100);
  SendDlgItemMessageW(window, TForm3_ProgressBar1, PBM_SETSTEP, 5, 0);
  SetWindowPos(window, nullptr, 323, 269, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitInWorkArea(window);
  workingText_ = ControlText(window, TForm3_Label1);
  SizeToText(GetDlgItem(window, TForm3_Label1));
}

TForm3::~TForm3() {
  DestroyWindow(window);
  DeleteObject(font_);
}

void TForm3::Begin() {
  SetLabelText(workingText_);
  EnableWindow(GetDlgItem(window, TForm3_Button1), FALSE);
  position_ = -1;
}

// The bar's animation runs on the event loop, which a run does not let run:
// a step back is drawn at once, so the bar goes one past and back.
void TForm3::SetPosition(int percent) {
  if (percent == position_) return;
  position_ = percent;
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
  SizeToText(GetDlgItem(window, TForm3_Label1));
}

// Close takes the focus, so that Enter closes the window after a run.
void TForm3::EnableClose() {
  HWND button = GetDlgItem(window, TForm3_Button1);
  EnableWindow(button, TRUE);
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

// The run does not return to the event loop: the window is painted, and
// the system answered, here.
void TForm3::Show() {
  if (NeedsRaise()) {
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    UpdateWindow(window);
  }
  AnswerSystemDuringRun();
}

void TForm3::Hide() { ShowWindow(window, SW_HIDE); }

// To the front when shown, or when another of the program's windows came
// over it; not for every mail, each raise being work for the window
// manager, and not over a program the user went to meanwhile.
bool TForm3::NeedsRaise() const {
  if (!IsWindowVisible(window)) return true;
  HWND front = GetForegroundWindow();
  if (front == window || front == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(front, &process);
  return process == GetCurrentProcessId();
}

void TForm3::Button1Click() {
  ShowWindow(window, SW_HIDE);
  ShowWindow(Form1->window, SW_SHOW);
  SetForegroundWindow(Form1->window);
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
