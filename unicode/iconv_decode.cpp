// SPDX-License-Identifier: MIT
#include "unicode/iconv_decode.h"

#include <iconv.h>

#include <cerrno>

// Converts through one fixed chunk, appending what each iconv call wrote and resuming where that
// call stopped; empty input in a known charset gives an empty string.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, const char* charset, bool strict) {
  iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char chunk[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* to = chunk;
    size_t toLeft = sizeof chunk;
    size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    out.append(chunk, static_cast<size_t>(to - chunk));
    // E2BIG only means the chunk is full.
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (strict) {
      iconv_close(converter);
      return std::nullopt;
    }
    // One mark per byte skipped: a three-byte UTF-8 character cut after two gives two.
    out += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
  }
  iconv_close(converter);
  return out;
}
