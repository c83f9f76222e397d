// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

// Keeps a window wholly in the work area of its monitor: made smaller where
// it is larger than the area, then moved in. A form drawn for 96 dpi is
// twice as large at 200 % and may not fit the screen where it was placed.
void FitInWorkArea(HWND window);
