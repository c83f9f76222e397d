// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

// The help window: the help document in a read-only rich-text box.
class TForm2 {
 public:
  explicit TForm2(HWND owner);
  ~TForm2();

  // Loads the document at path, replacing what the box held. Throws with
  // the message the user is shown when it cannot be read.
  void LoadHelp(const std::string& path);
  void Button1Click();

  INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
  HWND window = nullptr;

 private:
  HFONT font_ = nullptr;
  void Layout();

  SIZE designed_{};  // the client size the template gives
  RECT designedText_{};
  RECT designedClose_{};
};

extern TForm2* Form2;
