// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Utf8Decoder;

// Header text as RFC 2047 means it, decoded here rather than by GMime 3.2.13,
// whose decoder merges adjacent base64 words into one stream that ends at
// the first padding (upstream issue #133): "=?UTF-8?B?SGVsbG8=?=
// =?UTF-8?B?IHdvcmxk?=" came out "Hello".
class HeaderTextDecoder {
 public:
  // charsets converts; declared are the charsets the mail names (its parts'
  // charset= and its encoded words'), tried first for raw 8-bit bytes.
  HeaderTextDecoder(Utf8Decoder& charsets, const std::vector<std::string>& declared)
      : charsets_(charsets), declared_(declared) {}

  // An unfolded header value in UTF-8: each encoded word's text decoded to
  // bytes on its own, the bytes of adjacent words of one charset joined and
  // converted once (a character may be split across two words), white space
  // between encoded words dropped. Encoded words are found wherever they
  // stand, also in quotes or right after other text, as mailers write them.
  std::string Decode(std::string_view value);

  // Raw bytes of no declared charset: UTF-8 when valid, else the first of
  // the declared charsets that converts them whole, else CP932, EUC-JP,
  // ISO-8859-1.
  std::string Raw(std::string_view bytes);

  Utf8Decoder& Charsets() { return charsets_; }

 private:
  Utf8Decoder& charsets_;
  const std::vector<std::string>& declared_;
};

// Adds charset to the charsets a mail declares, once, and no more than a
// few: each is tried on every raw header, and a mail may name thousands.
inline constexpr size_t kMaxDeclaredCharsets = 8;
void AddDeclaredCharset(std::string_view charset, std::vector<std::string>& charsets);

// Adds the charsets of the encoded words in value, as AddDeclaredCharset.
void AddEncodedWordCharsets(std::string_view value, std::vector<std::string>& charsets);

// A parameter of a Content-Type or Content-Disposition value (its name
// whatever its case), in UTF-8: RFC 2231 continuations (name*0*=, name*1=,
// ...) joined and their charset applied, quoted strings unquoted, encoded
// words in the value decoded. Empty when the parameter is not there.
std::string HeaderParameter(std::string_view value, std::string_view name, HeaderTextDecoder& text);
