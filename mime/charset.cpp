// SPDX-License-Identifier: MIT
#include "mime/charset.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "conversion/run/translation.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::string_view kGeta = "〓";

// The length of the UTF-8 sequence a lead byte starts, 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  return 1;
}

// The bytes of the character at text: a whole UTF-8 sequence, else one byte,
// so that a broken sequence never swallows the bytes after it.
size_t CharacterLength(std::string_view text) {
  size_t length = SequenceLength(static_cast<unsigned char>(text.front()));
  if (length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// Runs iconv over the whole input. On a character it cannot convert, calls
// replace(out) and skips the input sequence (skip(in) bytes); returns false
// at once instead when replace is null.
// Writes what returns the converter to its initial shift state.
void FlushState(iconv_t cd, std::string& out) {
  char buffer[16];
  char* at = buffer;
  size_t left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &at, &left);
  out.append(buffer, sizeof buffer - left);
}

template <typename Replace, typename Skip>
bool RunIconv(iconv_t cd, std::string_view in, std::string& out, Replace replace, Skip skip) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  out.reserve(in.size() + in.size() / 2 + 16);
  char* inAt = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  // Converted a piece at a time: a buffer the size of the input would hold
  // a large part twice over.
  std::string buffer(std::min(in.size() * 2 + 16, size_t{1} << 16), '\0');
  for (;;) {
    char* outAt = buffer.data();
    size_t outLeft = buffer.size();
    size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
    int error = errno;
    out.append(buffer.data(), buffer.size() - outLeft);
    if (done != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        FlushState(cd, out);
        return true;
      }
      continue;
    }
    if (error == E2BIG) continue;
    // The replacement starts and ends in the initial state (ASCII for
    // ISO-2022-JP), so the converter must be there too.
    FlushState(cd, out);
    if (!replace(out)) return false;
    size_t step = std::min(inLeft, error == EINVAL ? inLeft : skip(inAt));
    inAt += step;
    inLeft -= step;
  }
}

// The text with every sequence that is no UTF-8 character (a stray byte, a
// code point past U+10FFFF, which iconv lets through) written as 〓, so that
// a UTF-8 record never holds a broken one.
std::string ValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length = CharacterLength(text);
    std::string_view character = text.substr(0, length);
    out += IsValidUtf8(character) ? character : kGeta;
    text.remove_prefix(length);
  }
  return out;
}

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsUtf8Name(std::string_view name) {
  std::string text(name);
  return strcasecmp(text.c_str(), "UTF-8") == 0 || strcasecmp(text.c_str(), "UTF8") == 0;
}

}  // namespace

// Mail charsets that iconv knows by another name, or that mailers write with
// their vendor's characters.
std::string IconvName(std::string_view declared) {
  std::string name(declared);
  for (const char* sjis : {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "windows-31j"}) {
    if (strcasecmp(name.c_str(), sjis) == 0) return "CP932";
  }
  if (strcasecmp(name.c_str(), "x-euc-jp") == 0) return "EUC-JP";
  // Outlook's label for Korean, which iconv does not know: Windows' code
  // page 949 is what it writes.
  for (const char* korean : {"ks_c_5601-1987", "ks_c_5601", "ksc5601", "ksc_5601"}) {
    if (strcasecmp(name.c_str(), korean) == 0) return "CP949";
  }
  return name;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = SequenceLength(c);
    if (length == 1 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + length > bytes.size()) {
      return false;
    }
    unsigned code = c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

Utf8Decoder::~Utf8Decoder() {
  for (auto& [name, cd] : recent_) {
    if (cd != kNoConverter) iconv_close(cd);
  }
}

iconv_t Utf8Decoder::Converter(const std::string& charset) {
  auto found = converters_.find(charset);
  if (found != converters_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->second;
  }
  if (recent_.size() >= kMaxConverters) {
    auto& [name, cd] = recent_.back();
    if (cd != kNoConverter) iconv_close(cd);
    converters_.erase(name);
    recent_.pop_back();
  }
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  recent_.emplace_front(charset, cd);
  converters_.emplace(charset, recent_.begin());
  return cd;
}

bool Utf8Decoder::Convert(std::string_view bytes, const std::string& charset, bool lenient,
                          std::string& out) {
  // Not through iconv: glibc's takes sequences past U+10FFFF for UTF-8,
  // win-iconv does not, and the records must not depend on which one ran.
  if (IsUtf8Name(charset)) {
    if (!lenient && !IsValidUtf8(bytes)) return false;
    out = ValidUtf8(bytes);
    return true;
  }
  iconv_t cd = Converter(charset);
  if (cd == kNoConverter) return false;
  auto replace = [lenient](std::string& text) {
    if (lenient) text += kGeta;
    return lenient;
  };
  return RunIconv(cd, bytes, out, replace, [](const char*) { return size_t{1}; });
}

bool Utf8Decoder::Decode(std::string_view bytes, std::string_view declared, std::string& out) {
  if (IsAscii(bytes) && declared.empty()) return false;
  if (!declared.empty()) {
    if (IsUtf8Name(declared)) {
      if (IsValidUtf8(bytes)) return false;
    } else {
      std::string name = IconvName(declared);
      if (Convert(bytes, name, false, out)) return true;
      if (IsAscii(bytes) && Convert(bytes, name, true, out)) return true;
    }
  }
  if (IsValidUtf8(bytes)) return false;
  for (const char* fallback : {"CP932", "EUC-JP"}) {
    if (Convert(bytes, fallback, false, out)) return true;
  }
  Convert(bytes, "ISO-8859-1", true, out);
  return true;
}

std::string Utf8Decoder::ToUtf8(std::string_view bytes, std::string_view declared) {
  std::string out;
  return Decode(bytes, declared, out) ? out : std::string(bytes);
}

std::string Utf8Decoder::ToUtf8Owned(std::string&& bytes, std::string_view declared) {
  std::string out;
  return Decode(bytes, declared, out) ? out : std::move(bytes);
}

OutputCharset::OutputCharset(const std::string& name) {
  // iconv's IGNORE reports what it dropped only at the end of the input, so
  // no 〓 could stand where a character was: refused rather than words lost.
  // TRANSLIT is welcome: the escape rules see its output.
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  if (upper.find("IGNORE") != std::string::npos && name.find('/') != std::string::npos) {
    throw std::invalid_argument(
        TranslatedWith("charset '%s': //IGNORE would drop characters unseen", name));
  }
  japanese_ = JapaneseOutputOf(name);
  converter_ = iconv_open(japanese_ == JapaneseOutput::kNone ? name.c_str() : "CP932", "UTF-8");
  if (converter_ == kNoConverter) {
    throw std::invalid_argument(TranslatedWith("unknown charset '%s'", name));
  }
  utf8_ = IsUtf8Name(name);
  const std::string ascii = "#SKTWFE 0123456789:-.,_/()[]\r\n";
  std::string probe;
  auto fail = [](std::string&) { return false; };
  auto one = [](const char*) { return size_t{1}; };
  if (!RunIconv(converter_, ascii, probe, fail, one) || probe != ascii) {
    iconv_close(converter_);
    converter_ = kNoConverter;
    throw std::invalid_argument(TranslatedWith("charset '%s' does not keep ASCII as it is", name));
  }
  if (!RunIconv(converter_, kGeta, replacement_, fail, one)) replacement_.assign(1, '?');
}

OutputCharset::~OutputCharset() {
  if (converter_ != kNoConverter) iconv_close(converter_);
}

std::string OutputCharset::Convert(std::string_view utf8) {
  if (utf8_) return ValidUtf8(utf8);
  std::string out;
  auto replace = [this](std::string& text) {
    text += replacement_;
    return true;
  };
  const char* end = utf8.data() + utf8.size();
  auto skip = [end](const char* at) {
    return CharacterLength(std::string_view(at, static_cast<size_t>(end - at)));
  };
  RunIconv(converter_, utf8, out, replace, skip);
  return japanese_ == JapaneseOutput::kNone ? out : FromCp932(out, japanese_);
}
