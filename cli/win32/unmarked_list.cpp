// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "cli/list_text.h"
#include "conversion/platform/win32/wide_text.h"

namespace {

// The code page "dir /b > list" writes in: the console's. Without a console,
// or on one set to UTF-8 (which the list is not), the system's ANSI code
// page: the manifest makes GetACP say UTF-8, so it is asked of the system's
// locale (LOCALE_SYSTEM_DEFAULT; Wine knows no LOCALE_NAME_SYSTEM_DEFAULT).
UINT ListCodePage() {
  UINT page = GetConsoleCP();
  if (page == 0 || page == CP_UTF8) page = GetACP();
  if (page != CP_UTF8) return page;
  wchar_t number[8] = {};
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, number, 8) == 0) {
    return CP_ACP;
  }
  return static_cast<UINT>(std::wcstoul(number, nullptr, 10));
}

bool IsUtf8(const std::string& bytes) {
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) != 0;
}

std::string InCodePage(const std::string& bytes, UINT page) {
  int size = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return Utf8(wide);
}

}  // namespace

void ReadUnmarkedPaths(std::vector<std::string>& paths) {
  // Decided for the whole list: a name that happens to be valid UTF-8 in a
  // list of the code page is read in the code page too.
  if (std::all_of(paths.begin(), paths.end(), IsUtf8)) return;
  UINT page = ListCodePage();
  for (std::string& path : paths) path = InCodePage(path, page);
}
