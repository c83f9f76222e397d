// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Registers the control classes the forms use: common controls and the
// rich-text box. Before the first form is made.
void LoadFormControls();

// A control's text as UTF-8, and set from UTF-8.
std::string ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, std::string_view text);

// The forms' font at the window's scale: "ＭＳ Ｐゴシック" (or what the
// system puts in its place), pixels high at 96 dots per inch.
HFONT FormFont(HWND window, int pixels, bool bold);

// Drops the keys and clicks given to the program's windows while it did not
// take input: acted on later, they would land on whatever is then shown.
void DropQueuedInput();
