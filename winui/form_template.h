// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

// The client size a form's template gives, in the form's pixels now. The
// window itself may be smaller: the system fits a new window to the screen.
SIZE DesignedClientSize(HWND form, int templateId);
