// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string_view>

// Puts a help document's bytes into a rich-text box: as RTF when the box
// takes them so, else as plain text (UTF-8 when valid, else Shift-JIS; CR LF,
// LF and a lone CR end lines). Returns false when it takes them neither way.
bool StreamHelpText(HWND box, std::string_view bytes);
