// SPDX-License-Identifier: MIT
#include "winui/work_area_fit.h"

#include <algorithm>

// Cuts the window's size to its monitor's work area, then clamps the position using the reduced
// size.
void FitInWorkArea(HWND window) {
  MONITORINFO monitor{sizeof monitor, {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcWork;
  RECT place;
  GetWindowRect(window, &place);
  LONG width = std::min(place.right - place.left, area.right - area.left);
  LONG height = std::min(place.bottom - place.top, area.bottom - area.top);
  // With width at most the area's, area.right - width cannot fall below area.left, as std::clamp
  // requires.
  LONG left = std::clamp(place.left, area.left, area.right - width);
  LONG top = std::clamp(place.top, area.top, area.bottom - height);
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
