// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

// Writes what the screen shows of a window, frame included, to a 24-bit
// BMP file.
bool SaveWindowPicture(HWND window, const std::string& path);
