// SPDX-License-Identifier: MIT
#include "winui/help_text.h"

#include <richedit.h>

#include <cstring>
#include <string>

namespace {

// Loads a document into a rich-text box through the box's stream callback. StreamHelpText tries
// RTF first, then the converted plain text. Stream keeps a Reading on its stack, which GiveBytes
// advances while SendMessageW runs, so each attempt starts again at the first byte.
struct Reading {
  std::string_view bytes;
  size_t at = 0;
};

DWORD CALLBACK GiveBytes(DWORD_PTR cookie, BYTE* buffer, LONG wanted, LONG* given) {
  auto* reading = reinterpret_cast<Reading*>(cookie);
  // Once everything is read this gives 0 bytes, which tells the box that the stream is over.
  size_t count = std::min(static_cast<size_t>(wanted), reading->bytes.size() - reading->at);
  std::memcpy(buffer, reading->bytes.data() + reading->at, count);
  reading->at += count;
  *given = static_cast<LONG>(count);
  return 0;
}

bool Stream(HWND box, std::string_view bytes, WPARAM format) {
  Reading reading{bytes};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&reading), 0, GiveBytes};
  SendMessageW(box, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError == 0;
}

// The text as UTF-16: UTF-8 where it is valid, else the code page of the
// Japanese documents written before UTF-8.
std::wstring PlainText(std::string_view bytes) {
  for (UINT codePage : {UINT{CP_UTF8}, UINT{932}}) {
    DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int size = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                   nullptr, 0);
    // Invalid UTF-8 gives size 0 under MB_ERR_INVALID_CHARS and moves on to 932; empty input gives
    // 0 too, but counts as an empty text.
    if (size == 0 && !bytes.empty()) continue;
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                        size);
    return text;
  }
  return {};
}

}  // namespace

bool StreamHelpText(HWND box, std::string_view bytes) {
  if (bytes.starts_with("{\\rtf") && Stream(box, bytes, SF_RTF)) return true;
  std::wstring text = PlainText(bytes);
  // The callback counts in bytes, so three UTF-16 units are passed as six.
  std::string_view units(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  return Stream(box, units, SF_TEXT | SF_UNICODE);
}
