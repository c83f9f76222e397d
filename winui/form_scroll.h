// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

// A form cut in height scrolls up and down with a scroll bar and the wheel,
// so that every control can be reached however large the screen's scale.
class FormScroll {
 public:
  // The height of everything on the form is its template's: the system may
  // have made the window smaller already, to fit the screen.
  void Attach(HWND window, int templateId);
  // Takes the messages of sizing and scrolling; true for those it handled.
  bool Message(UINT message, WPARAM wParam, LPARAM lParam);
  // Scrolls a control of the form wholly into view, the focused one after
  // Tab or an arrow key moved the focus.
  void ShowControl(HWND control);

 private:
  void Update();
  void ScrollTo(int offset);
  void Widen();

  HWND window_ = nullptr;
  int width_ = 0;
  int content_ = 0;
  int offset_ = 0;
};
