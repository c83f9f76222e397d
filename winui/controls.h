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

// The forms' font at the window's scale: "ＭＳ Ｐゴシック", or a Japanese
// font the system has where it has not that one, pixels high at 96 dots per
// inch.
HFONT FormFont(HWND window, int pixels, bool bold);

// The forms' regular font (9 points) on every control of a form, which then
// draws Japanese text also where the system has not the font its template
// names; the caller deletes the font after the form.
HFONT UseFormFont(HWND form);

// A rich-text box's text in the forms' font where the font its document
// names does not draw Japanese and Latin text on this system (Wine's stand-in
// for a missing "ＭＳ Ｐゴシック" has no Latin letters); sizes and weights
// stay the document's.
void UseFormFontWhereMissing(HWND richText);

// A label's caption as drawn in its font, and the label made that size: a
// label's width follows its caption in whatever font the system gave it.
SIZE TextSize(HWND control);
void SizeToText(HWND label);

// The program's icon on a form's title bar (and the taskbar), at the sizes
// the system asks for: a dialog has none of its own.
void SetProgramIcon(HWND form);
