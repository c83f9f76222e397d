// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <vector>

#include "conversion/inputs/mail_inputs.h"
#include "conversion/records/line_list.h"
#include "conversion/run/run_reports.h"
#include "winui/dialogs.h"
#include "winui/file_dialog.h"
#include "winui/form_scroll.h"

// The main window: mails and output chosen, options set, OK converts.
class TForm1 {
 public:
  TForm1(FileChooser& chooser, Dialogs& dialogs, ProgramControl& program);
  ~TForm1();

  void FormCreate();
  void FormDestroy();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void CheckBox7Click();
  // Files and folders dropped on the window.
  void DropFiles(HDROP drop);
  // The focused control scrolled into view, where the form is cut in height.
  void ShowFocus();

  FileDialog OpenDialog1;
  FileDialog SaveDialog1;
  std::unique_ptr<LineList> OutputLines;

  INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
  HWND window = nullptr;

 private:
  void SetFonts();
  void Guarded(void (TForm1::*handler)());

  // How the chosen inputs are read: as mboxes when chosen as such, folders
  // dropped as mail2ren -r walks them.
  InputOptions inputs_;
  FileChooser& chooser_;
  Dialogs& dialogs_;
  ProgramControl& program_;
  std::vector<HFONT> fonts_;
  FormScroll scroll_;
};

extern TForm1* Form1;
