// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// UTF-8 inside the program, UTF-16 at the Windows API.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A path for the Windows API; a long one in the \\?\ form, which has no
// MAX_PATH limit, made full and with / turned into \ as that form needs.
std::wstring WidePath(const std::string& path);

// The same, always full: Wine's ReplaceFileW fails on a relative name
// (ERROR_DIRECTORY).
std::wstring FullWidePath(const std::string& path);
