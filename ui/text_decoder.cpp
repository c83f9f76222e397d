// SPDX-License-Identifier: MIT
#include "ui/text_decoder.h"

#include "unicode/iconv_decode.h"

// Goes by way of UTF-8: the strict step is DecodeToUtf8, whose failure is passed on as nullopt.
std::optional<QString> DecodeStrict(std::string_view bytes, const char* charset) {
  std::optional<std::string> text = DecodeToUtf8(bytes, charset, true);
  if (!text) return std::nullopt;
  return QString::fromUtf8(*text);
}
