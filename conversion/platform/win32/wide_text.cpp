// SPDX-License-Identifier: MIT
#include "conversion/platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

// Converts text between UTF-8 and UTF-16 and builds paths on top of that. Each converter calls the
// API twice, for the size and then the bytes; with an explicit length no terminator is counted,
// and empty input, which the API rejects, returns early.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

namespace {

std::wstring Full(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The first call counts the terminator, a successful second one does not, so a result not below
  // the buffer size means the path no longer fits.
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  return full;
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  // The prefixed form is not normalised ("." and ".." and relative names do
  // not resolve there), so the full path comes first.
  std::wstring full = Full(wide);
  std::replace(full.begin(), full.end(), L'/', L'\\');
  // \\server\share becomes \\?\UNC\server\share: substr(2) drops the leading backslashes that the
  // prefix replaces.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FullWidePath(const std::string& path) {
  std::wstring wide = WidePath(path);
  return wide.starts_with(L"\\\\?\\") ? wide : Full(wide);
}
