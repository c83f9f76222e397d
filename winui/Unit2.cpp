// SPDX-License-Identifier: MIT
#include "winui/Unit2.h"

#include <richedit.h>

#include <stdexcept>

#include "conversion/inputs/input_file.h"
#include "conversion/run/conversion_error.h"
#include "winui/controls.h"
#include "winui/form_template.h"
#include "winui/form_window.h"
#include "winui/help_text.h"
#include "winui/resource.h"
#include "winui/work_area_fit.h"

TForm2* Form2 = nullptr;

namespace {

RECT PlaceIn(HWND window, int id) {
  RECT place;
  GetWindowRect(GetDlgItem(window, id), &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

}  // namespace

// Owned by the main window: above it, and off the taskbar.
TForm2::TForm2(HWND owner) {
  CreateForm(IDD_TFORM2, owner, this);
  font_ = UseFormFont(window);
  SetProgramIcon(window);
  designed_ = DesignedClientSize(window, IDD_TFORM2);
  designedText_ = PlaceIn(window, TForm2_RichEdit1);
  designedClose_ = PlaceIn(window, TForm2_Button1);
  SendDlgItemMessageW(window, TForm2_RichEdit1, EM_SETTARGETDEVICE, 0, 0);  // wrap at the width
  SetWindowPos(window, nullptr, 281, 82, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitInWorkArea(window);
  Layout();
}

TForm2::~TForm2() {
  DestroyWindow(window);
  DeleteObject(font_);
}

void TForm2::LoadHelp(const std::string& path) {
  FileBytes bytes;
  try {
    // Read like a mail: whole, and not while another program holds it.
    bytes = ReadMailFile(path);
  } catch (const ConversionError&) {
    throw std::runtime_error("ﾌｧｲﾙ " + path + " は開けません");
  }
  HWND box = GetDlgItem(window, TForm2_RichEdit1);
  if (!StreamHelpText(box, std::string_view(bytes.data.get(), bytes.size))) {
    throw std::runtime_error("ｽﾄﾘｰﾑからの読み込みに失敗しました");
  }
  UseFormFontWhereMissing(box);
  // The box wrapped the text to its width before the scroll bar took its
  // part: wrapped again, to the width left beside the bar.
  RECT place;
  GetWindowRect(box, &place);
  for (int narrower : {1, 0}) {
    SetWindowPos(box, nullptr, 0, 0, place.right - place.left - narrower, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SendMessageW(box, EM_SETSEL, 0, 0);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

void TForm2::Button1Click() { ShowWindow(window, SW_HIDE); }

// The text fills the window as it grows; Close keeps its distance from the
// bottom right corner.
void TForm2::Layout() {
  RECT client;
  GetClientRect(window, &client);
  int dx = client.right - designed_.cx;
  int dy = client.bottom - designed_.cy;
  const RECT& text = designedText_;
  MoveWindow(GetDlgItem(window, TForm2_RichEdit1), text.left, text.top,
             std::max(0L, text.right - text.left + dx), std::max(0L, text.bottom - text.top + dy),
             TRUE);
  const RECT& close = designedClose_;
  MoveWindow(GetDlgItem(window, TForm2_Button1), close.left + dx, close.top + dy,
             close.right - close.left, close.bottom - close.top, TRUE);
}

INT_PTR TForm2::Message(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_SIZE:
      if (designed_.cx != 0) Layout();
      return TRUE;
    case WM_COMMAND:
      // Esc closes the window, as Close does.
      if (LOWORD(wParam) == TForm2_Button1 || LOWORD(wParam) == IDCANCEL) Button1Click();
      return TRUE;
    case WM_CLOSE:
      Button1Click();
      return TRUE;
    default:
      return FALSE;
  }
}
