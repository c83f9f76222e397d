// SPDX-License-Identifier: MIT
#include "winui/form_scroll.h"

#include <algorithm>

#include "winui/form_template.h"

void FormScroll::Attach(HWND window, int templateId) {
  window_ = window;
  content_ = DesignedClientSize(window, templateId).cy;
}

void FormScroll::Update() {
  RECT client;
  GetClientRect(window_, &client);
  SCROLLINFO info{
      sizeof info, SIF_RANGE | SIF_PAGE, 0, content_ - 1, static_cast<UINT>(client.bottom), 0, 0};
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  ScrollTo(offset_);
}

void FormScroll::ScrollTo(int offset) {
  RECT client;
  GetClientRect(window_, &client);
  offset = std::clamp(offset, 0, std::max(0, content_ - static_cast<int>(client.bottom)));
  if (offset == offset_) return;
  ScrollWindowEx(window_, 0, offset_ - offset, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  offset_ = offset;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, offset, 0};
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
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
