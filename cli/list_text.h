// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text of a list of paths as programs on either system write it: a byte
// order mark at its start says UTF-8 (Notepad) or UTF-16 (Windows
// PowerShell's ">"), and the paths are then given as UTF-8; a list without
// one is passed on as its bytes. Given the list a piece at a time, as it is
// read, so that a list without end is never held whole.
class ListText {
 public:
  // The text of the next bytes, as far as they are complete.
  std::string Take(std::string_view bytes);
  // The rest, once the list has ended: a UTF-16 character cut short is
  // U+FFFD.
  std::string End();
  // Whether a byte order mark said what the list is.
  bool Marked() const;
  // Whether a list without a mark begins as UTF-16 would: NUL bytes on one
  // side of the byte pairs, where ASCII characters stand in a row.
  bool LooksLikeUtf16() const;

 private:
  enum class Form { kUnknown, kBytes, kUtf8, kUtf16Le, kUtf16Be };
  std::string Decoded(std::string_view bytes);
  std::string Utf16(std::string_view bytes);

  Form form_ = Form::kUnknown;
  std::string pending_;  // bytes not yet known to be a mark, or half a UTF-16 unit
  std::string head_;     // the first bytes of a list without a mark
  char16_t high_ = 0;    // a high surrogate waiting for its low one
};

// The paths of a list without a mark, as this system reads such a list: on
// Windows, where a name is text, a list not all UTF-8 is in the console's
// code page, as "dir /b > list" writes it; on Unix a path is its bytes.
void ReadUnmarkedPaths(std::vector<std::string>& paths);
