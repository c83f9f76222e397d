// SPDX-License-Identifier: MIT
#pragma once

#include <iconv.h>

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "mime/japanese_output.h"

// The name iconv knows a mail's charset by.
std::string IconvName(std::string_view declared);

// Turns text of any charset into UTF-8, with converters opened once.
class Utf8Decoder {
 public:
  Utf8Decoder() = default;
  ~Utf8Decoder();
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // bytes in the declared charset when they convert cleanly; else as UTF-8
  // when valid, else CP932, else EUC-JP, else ISO-8859-1, which never fails.
  // 7-bit text that its declared charset cannot convert whole (ISO-2022-JP
  // with vendor characters, say) keeps the declared charset, with 〓 for what
  // fails.
  std::string ToUtf8(std::string_view bytes, std::string_view declared = {});
  // The same; bytes that need no change are given back, not copied.
  std::string ToUtf8Owned(std::string&& bytes, std::string_view declared = {});

  // Sets out to bytes of charset in UTF-8 when they convert whole.
  bool ConvertWhole(std::string_view bytes, std::string_view charset, std::string& out) {
    return Convert(bytes, IconvName(charset), false, out);
  }

  // Converters stay open for the charsets last used, at most this many: a
  // mail may name thousands of charsets, each converter holds its tables.
  static constexpr size_t kMaxConverters = 32;
  size_t OpenConverters() const { return converters_.size(); }

 private:
  using Entry = std::pair<std::string, iconv_t>;

  // False when the bytes are UTF-8 as they are; else true with out set.
  bool Decode(std::string_view bytes, std::string_view declared, std::string& out);
  iconv_t Converter(const std::string& charset);
  bool Convert(std::string_view bytes, const std::string& charset, bool lenient, std::string& out);

  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> converters_;
};

// Whether bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Converts UTF-8 text to the output charset. A character the charset cannot
// hold becomes 〓 when it has that character, else "?".
class OutputCharset {
 public:
  // Throws std::invalid_argument when iconv does not know the charset, or it
  // does not write ASCII as ASCII (the tags and line ends must stay bytes).
  explicit OutputCharset(const std::string& name);
  ~OutputCharset();
  OutputCharset(const OutputCharset&) = delete;
  OutputCharset& operator=(const OutputCharset&) = delete;

  bool IsUtf8() const { return utf8_; }
  std::string Convert(std::string_view utf8);

 private:
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  bool utf8_ = false;
  JapaneseOutput japanese_ = JapaneseOutput::kNone;
  std::string replacement_;
};
