// SPDX-License-Identifier: MIT
#include "winui/form_scroll.h"

#include <algorithm>

#include "winui/form_template.h"
#include "winui/work_area_fit.h"

// Scrolls a form by shifting its child controls and keeping the distance in offset_, in pixels.
// Attach comes first, as it supplies the window and the designed size that the rest measures
// against. Sizing runs Update, which sets the bar's range, while the wheel, the bar and
// ShowControl all end in ScrollTo, the one place that changes offset_.
void FormScroll::Attach(HWND window, int templateId) {
  window_ = window;
  SIZE designed = DesignedClientSize(window, templateId);
  width_ = designed.cx;
  content_ = designed.cy;
}

// The scroll bar takes its width from the form: where the screen has room
// the window widens by it, so that nothing on the right goes under the bar.
void FormScroll::Widen() {
  RECT client;
  GetClientRect(window_, &client);
  if (client.right >= width_) return;
  RECT place;
  GetWindowRect(window_, &place);
  SetWindowPos(window_, nullptr, 0, 0, place.right - place.left + width_ - client.right,
               place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitInWorkArea(window_);
}

void FormScroll::Update() {
  RECT client;
  GetClientRect(window_, &client);
  SCROLLINFO info{
      sizeof info, SIF_RANGE | SIF_PAGE, 0, content_ - 1, static_cast<UINT>(client.bottom), 0, 0};
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  // A taller window lowers the largest offset, so the old one is clamped again: with content 900
  // and offset 300, growing from 600 to 700 gives 200.
  ScrollTo(offset_);
  Widen();
}

void FormScroll::ScrollTo(int offset) {
  RECT client;
  GetClientRect(window_, &client);
  offset = std::clamp(offset, 0, std::max(0, content_ - static_cast<int>(client.bottom)));
  if (offset == offset_) return;
  // The shift is old minus new: from 100 to 160 everything, child controls included, moves up 60.
  ScrollWindowEx(window_, 0, offset_ - offset, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  offset_ = offset;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, offset, 0};
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

void FormScroll::ShowControl(HWND control) {
  if (window_ == nullptr || control == nullptr || !IsChild(window_, control)) return;
  RECT place;
  GetWindowRect(control, &place);
  // Client coordinates already reflect the scroll, so the overshoot is added to offset_: a bottom
  // at 630 in a client height of 600 scrolls 30 further.
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  RECT client;
  GetClientRect(window_, &client);
  if (place.top < 0) {
    ScrollTo(offset_ + place.top);
  } else if (place.bottom > client.bottom) {
    ScrollTo(offset_ + static_cast<int>(place.bottom - client.bottom));
  }
}

bool FormScroll::Message(UINT message, WPARAM wParam, LPARAM) {
  if (window_ == nullptr) return false;
  RECT client;
  GetClientRect(window_, &client);
  int page = client.bottom;
  int line = std::max(1, page / 20);
  switch (message) {
    case WM_SIZE:
      Update();
      return true;
    case WM_MOUSEWHEEL:
      // Multiplied before the division, so that part of a notch still counts: at height 600 a line
      // is 30, a delta of 120 moves 90 and one of 40 moves 30.
      ScrollTo(offset_ - GET_WHEEL_DELTA_WPARAM(wParam) * line * 3 / WHEEL_DELTA);
      return true;
    case WM_VSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          ScrollTo(offset_ - line);
          break;
        case SB_LINEDOWN:
          ScrollTo(offset_ + line);
          break;
        case SB_PAGEUP:
          ScrollTo(offset_ - page);
          break;
        case SB_PAGEDOWN:
          ScrollTo(offset_ + page);
          break;
        case SB_TOP:
          ScrollTo(0);
          break;
        case SB_BOTTOM:
          ScrollTo(content_);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The position in wParam has only 16 bits; the bar itself gives all 32.
          SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(window_, SB_VERT, &info);
          ScrollTo(info.nTrackPos);
          break;
        }
        default:
          break;
      }
      return true;
    default:
      return false;
  }
}
