// SPDX-License-Identifier: MIT
#include "cli/local_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

// Converts a whole text with iconv to the code set of the current locale, or gives back the UTF-8
// unchanged if any part fails, so that no text comes out half converted.
std::string LocalText(std::string_view utf8) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || strcasecmp(codeset, "UTF-8") == 0 ||
      strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0) {
    return std::string(utf8);
  }
  iconv_t converter = iconv_open(codeset, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  // The second call, without input, writes what returns a charset with shift states, such as
  // ISO-2022-JP, to its initial state.
  bool ok = iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &to, &toLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!ok) return std::string(utf8);
  out.resize(out.size() - toLeft);
  return out;
}
