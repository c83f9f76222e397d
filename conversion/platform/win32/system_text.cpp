// SPDX-License-Identifier: MIT
#include "conversion/platform/win32/system_text.h"

#include <windows.h>

#include "conversion/platform/win32/wide_text.h"

// Looks the code up in the system's message table and returns the trimmed text as UTF-8, or "error
// N" when the lookup fails.
std::string SystemText(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (size == 0) return "error " + std::to_string(error);
  std::wstring_view view(text, size);
  // Takes off a whole run: "Access is denied.\r\n" loses three characters.
  while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ' ||
                           view.back() == L'.' || view.back() == L'\x3002')) {
    view.remove_suffix(1);
  }
  std::string utf8 = Utf8(view);
  // The view points into this buffer, so it is freed after the conversion.
  LocalFree(text);
  return utf8;
}
