// SPDX-License-Identifier: MIT
#include "mime/encoded_words.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <optional>

#include "mime/charset.h"

namespace {

// Decodes mail header text: encoded words within a value, raw 8-bit bytes around them, and
// parameters such as a file name in plain, extended or numbered form. ParseWord recognises one
// word and gives its undecoded-charset bytes; Decode joins the bytes of neighbouring words before
// converting them, and leaves the rest to Raw. HeaderParameter splits the list with Parameters,
// picks the best form present and sends it through the same decoder. The charset in a word is a
// view into the value parsed, so that value must outlive it.
struct EncodedWord {
  std::string_view charset;  // without an RFC 2231 language ("utf-8*en")
  std::string bytes;         // the text decoded from base64 or Q
  size_t length = 0;         // of the whole word in the value
};

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 of one word: padding ends it, stray characters are skipped.
std::string FromBase64(std::string_view text) {
  // Six bits enter per character and a byte leaves once eight are there. "QUI=" has the values 16,
  // 20, 8: after two, 12 bits give 0x41 and leave 4; the third makes 10, gives 0x42 and leaves 2,
  // which the padding drops. Older bits stay in the upper part of bits, where the 0xFF mask keeps
  // them out.
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = Base64Value(c);
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=XX" as the byte, other bytes as they are; underscore as a space in
// encoded words (Q), as itself in RFC 2231 values (%XX).
std::string FromHex(std::string_view text, char escape, bool underscoreIsSpace) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "=4" at the end or "=ZZ" stays as written. A
    // decoded byte is not looked at again, which is how "=5F" gives a real underscore in Q text.
    if (text[i] == escape && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (text[i] == '_' && underscoreIsSpace) {
      bytes += ' ';
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoded word "=?charset?B|Q?text?=" at the start of value, if it is one.
std::optional<EncodedWord> ParseWord(std::string_view value) {
  if (!value.starts_with("=?")) return std::nullopt;
  // In "=?UTF-8?B?QUI=?=" charsetEnd is 7, the encoding stands at 8, the text starts at 10,
  // textEnd is 14 and the length becomes 16. An empty charset is refused; an empty text is
  // accepted.
  size_t charsetEnd = value.find('?', 2);
  if (charsetEnd == std::string_view::npos || charsetEnd == 2) return std::nullopt;
  if (charsetEnd + 2 >= value.size() || value[charsetEnd + 2] != '?') return std::nullopt;
  char encoding = value[charsetEnd + 1];
  size_t textStart = charsetEnd + 3;
  size_t textEnd = value.find('?', textStart);
  if (textEnd == std::string_view::npos || textEnd + 1 >= value.size() ||
      value[textEnd + 1] != '=') {
    return std::nullopt;
  }
  EncodedWord word;
  word.charset = value.substr(2, charsetEnd - 2);
  std::string_view text = value.substr(textStart, textEnd - textStart);
  if (std::any_of(word.charset.begin(), word.charset.end(), IsSpace) ||
      std::any_of(text.begin(), text.end(), IsSpace)) {
    return std::nullopt;
  }
  word.charset = word.charset.substr(0, word.charset.find('*'));
  if (encoding == 'B' || encoding == 'b') {
    word.bytes = FromBase64(text);
  } else if (encoding == 'Q' || encoding == 'q') {
    word.bytes = FromHex(text, '=', true);
  } else {
    return std::nullopt;
  }
  word.length = textEnd + 2;
  return word;
}

// The sizes are compared first because views have no closing NUL: strncasecmp then reads no
// further than either one.
bool SameCharset(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// Valid UTF-8 wins over any declared charset. Otherwise the first declared charset that converts
// every byte is taken, so their order matters, and only then the decoder's own fallbacks.
std::string HeaderTextDecoder::Raw(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  for (const std::string& charset : declared_) {
    if (charsets_.ConvertWhole(bytes, charset, out)) return out;
  }
  return charsets_.ToUtf8(bytes);
}

std::string HeaderTextDecoder::Decode(std::string_view value) {
  std::string text;
  std::string_view runCharset;
  std::string runBytes;
  // Converts the run only when it ends, since a character may be split between words:
  // "=?UTF-8?Q?=E3=81?= =?UTF-8?Q?=82?=" is あ only once the three bytes are joined.
  auto endRun = [&] {
    if (!runBytes.empty()) text += charsets_.ToUtf8(runBytes, runCharset);
    runBytes.clear();
    runCharset = {};
  };
  size_t rawStart = 0;
  bool afterWord = false;
  for (size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at)) {
    std::optional<EncodedWord> word = ParseWord(value.substr(at));
    if (!word) {
      // rawStart stays where it is, so the characters of a malformed word are kept as raw text.
      at += 1;
      continue;
    }
    std::string_view between = value.substr(rawStart, at - rawStart);
    bool onlySpace = std::all_of(between.begin(), between.end(), IsSpace);
    // White space between two encoded words is dropped, as RFC 2047 asks; before the first word,
    // or next to plain text, it is kept. Any raw text ends the run first, to keep the output in
    // order.
    if (!(afterWord && onlySpace)) {
      endRun();
      text += Raw(between);
    } else if (!SameCharset(runCharset, word->charset)) {
      endRun();
    }
    runCharset = word->charset;
    runBytes += word->bytes;
    afterWord = true;
    at += word->length;
    rawStart = at;
  }
  endRun();
  text += Raw(value.substr(rawStart));
  return text;
}

// The first spelling of a charset is kept and later ones differing only in case are ignored. Once
// the list is full, new names are dropped without notice.
void AddDeclaredCharset(std::string_view charset, std::vector<std::string>& charsets) {
  if (charsets.size() >= kMaxDeclaredCharsets) return;
  for (const std::string& known : charsets) {
    if (SameCharset(known, charset)) return;
  }
  charsets.emplace_back(charset);
}

void AddEncodedWordCharsets(std::string_view value, std::vector<std::string>& charsets) {
  for (size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at + 1)) {
    std::optional<EncodedWord> word = ParseWord(value.substr(at));
    if (word) AddDeclaredCharset(word->charset, charsets);
  }
}

namespace {

// One "name=value" of a parameter list: the value unquoted, and where the
// next parameter starts.
struct Parameter {
  std::string_view name;
  std::string value;
  bool quoted = false;
};

std::vector<Parameter> Parameters(std::string_view list) {
  std::vector<Parameter> parameters;
  // What stands before the first semicolon is the header's main value, not a parameter; a value
  // without a semicolon gives an empty list.
  size_t at = list.find(';');
  while (at != std::string_view::npos && at < list.size()) {
    ++at;
    while (at < list.size() && IsSpace(list[at])) ++at;
    size_t equals = list.find('=', at);
    size_t semicolon = list.find(';', at);
    // A piece without "=" is skipped. With no semicolon left, semicolon is npos, the largest
    // size_t, so the last parameter still passes this test.
    if (equals == std::string_view::npos || equals > semicolon) {
      at = semicolon;
      continue;
    }
    Parameter parameter;
    parameter.name = list.substr(at, equals - at);
    while (!parameter.name.empty() && IsSpace(parameter.name.back())) {
      parameter.name.remove_suffix(1);
    }
    at = equals + 1;
    while (at < list.size() && IsSpace(list[at])) ++at;
    if (at < list.size() && list[at] == '"') {
      parameter.quoted = true;
      // A semicolon inside quotes belongs to the value, as in filename="a;b.txt", and a backslash
      // makes the next character literal. An unclosed quote takes the rest of the list.
      for (++at; at < list.size() && list[at] != '"'; ++at) {
        if (list[at] == '\\' && at + 1 < list.size()) ++at;
        parameter.value += list[at];
      }
      at = list.find(';', at);
    } else {
      size_t end = std::min(list.find(';', at), list.size());
      parameter.value = list.substr(at, end - at);
      while (!parameter.value.empty() && IsSpace(parameter.value.back())) {
        parameter.value.pop_back();
      }
      at = end;
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

}  // namespace

// The extended form wins over numbered sections, and those over the plain form, whatever their
// order in the header. Of repeated parameters the first counts, and a missing one gives an empty
// string.
std::string HeaderParameter(std::string_view value, std::string_view name,
                            HeaderTextDecoder& text) {
  std::optional<std::string> plain;
  std::optional<std::string> extended;                   // name*=charset'language'%XX
  std::map<int, std::pair<std::string, bool>> sections;  // name*N[*]=
  for (Parameter& parameter : Parameters(value)) {
    std::string_view key = parameter.name;
    if (key.size() < name.size() || strncasecmp(key.data(), name.data(), name.size()) != 0) {
      continue;
    }
    std::string_view rest = key.substr(name.size());
    if (rest.empty()) {
      if (!plain) plain = parameter.value;
    } else if (rest == "*") {
      if (!extended) extended = parameter.value;
    } else if (rest.starts_with('*') && rest.size() > 1 && isdigit(rest[1])) {
      bool encoded = rest.ends_with('*') && rest.size() > 2;
      std::string digits(rest.substr(1, rest.size() - 1 - (encoded ? 1 : 0)));
      // At most four digits, so std::stoi can't overflow; "*10*" gives "10", while "*1x" is passed
      // over.
      if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        continue;
      // The map puts sections in numeric order, so *10 follows *2 even when the header lists it
      // earlier; emplace keeps the first of a repeated number.
      sections.emplace(std::stoi(digits), std::make_pair(parameter.value, encoded));
    }
  }
  // charset'language'bytes, the first section giving the charset.
  auto decodeExtended = [&text](const std::string& charset, const std::string& bytes) {
    return charset.empty() ? text.Raw(bytes) : text.Charsets().ToUtf8(bytes, charset);
  };
  // "UTF-8'ja'%E3%81%82" sets charset to UTF-8 and returns "%E3%81%82". Without two quotes the
  // whole text is the value and charset stays empty, which leaves the choice to Raw. It runs
  // before the %XX decoding, so a %27 in the value is not taken for a delimiter.
  auto split = [](const std::string& first, std::string& charset) {
    size_t quote = first.find('\'');
    size_t second = quote == std::string::npos ? quote : first.find('\'', quote + 1);
    if (second == std::string::npos) return first;
    charset = first.substr(0, quote);
    return first.substr(second + 1);
  };
  if (extended) {
    std::string charset;
    std::string bytes = FromHex(split(*extended, charset), '%', false);
    return decodeExtended(charset, bytes);
  }
  if (!sections.empty()) {
    std::string charset;
    std::string bytes;
    bool anyEncoded = false;
    for (auto& [index, section] : sections) {
      auto& [sectionValue, encoded] = section;
      std::string part = index == 0 && encoded ? split(sectionValue, charset) : sectionValue;
      // Only sections marked with a final "*" have their %XX decoded; in the others a percent sign
      // is literal. Conversion waits until all bytes are joined, as a character may span two
      // sections.
      bytes += encoded ? FromHex(part, '%', false) : part;
      anyEncoded = anyEncoded || encoded;
    }
    // When no section is marked, the joined text is treated like a plain value, so an encoded word
    // cut across sections is whole again here.
    return anyEncoded ? decodeExtended(charset, bytes) : text.Decode(bytes);
  }
  return plain ? text.Decode(*plain) : std::string();
}
