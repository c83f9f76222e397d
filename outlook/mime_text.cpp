// SPDX-License-Identifier: MIT
#include "outlook/mime_text.h"

#include <array>
#include <cstdio>

namespace {

// Turns names, dates, bytes and text into the strings a mail's headers and parts are made of, with
// no state kept between calls. HeaderText, Mailbox and Parameter first ask IsAscii whether a name
// or value may stand as it is; since it also refuses CR, LF and NUL, one with a line break is
// encoded and cannot start a header line of its own. AppendBase64 does the encoding for both
// header words and the lines of an attachment.
bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each run ends with its own padding, so a caller that encodes in pieces must cut at multiples of
// three bytes, or "=" would stand in the middle.
void AppendBase64(std::string_view bytes, std::string& out) {
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Through uint8_t first: a char may be signed, and a byte from 0x80 up would spread its sign
    // over the bits above.
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                 uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64[(n >> shift) & 63];
  }
  // One byte left gives two characters and "==", two give three and "=": "A" (0x41) yields 16 and
  // 16, so "QQ==".
  if (size_t rest = bytes.size() - i) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
}

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  AppendBase64(bytes, out);
  return out;
}

// The length of the UTF-8 character that begins with lead.
size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string HeaderText(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // 45 bytes give 60 of base64, which with "=?UTF-8?B?" and "?=" is 72.
  constexpr size_t kWordBytes = 45;
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t end = i;
    while (end < utf8.size()) {
      size_t length = CharacterLength(static_cast<unsigned char>(utf8[end]));
      // A word takes whole characters up to 45 bytes: 16 characters of 3 bytes make words of 15
      // and 1. The first character is taken whatever its length, so the outer loop moves on.
      if (end + length - i > kWordBytes && end > i) break;
      end = std::min(end + length, utf8.size());
    }
    // Readers drop the white space between two encoded words, so the fold adds no space to the
    // text.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string Mailbox(std::string_view name, std::string_view address) {
  std::string shown;
  if (!name.empty() && name != address) {
    // Encoded words stay outside quotes, where readers would not decode them.
    if (!IsAscii(name)) {
      shown = HeaderText(name);
    } else if (name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos) {
      shown = "\"";
      for (char c : name) {
        if (c == '"' || c == '\\') shown += '\\';
        shown += c;
      }
      shown += "\"";
    } else {
      shown = std::string(name);
    }
  }
  if (address.empty()) return shown;
  if (shown.empty()) return std::string(address);
  return shown + " <" + std::string(address) + ">";
}

std::string MailDate(uint64_t filetime) {
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970 in FILETIME
  constexpr uint64_t kYear10000 = 253402300800ULL;        // seconds to 10000-01-01
  // Checked before the subtraction, which would wrap round for an earlier time.
  if (filetime < kUnixEpoch) return {};
  uint64_t seconds = (filetime - kUnixEpoch) / 10000000;
  if (seconds >= kYear10000) return {};
  // The civil date of a day count (H. Hinnant's algorithm): no gmtime,
  // which differs between the two systems.
  int64_t days = int64_t(seconds / 86400);
  int64_t second = int64_t(seconds % 86400);
  int weekday = int((days + 4) % 7);  // 1970-01-01 was a Thursday
  // Counts from 0000-03-01, so that a leap day ends its year, in eras of 400 years (146097 days).
  // Day 0 of 1970 becomes 719468: era 4, year 369 of it, day 306, month index 10, which is 1
  // January, and the year goes up by one to 1970.
  days += 719468;
  int64_t era = days / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d +0000", kDays[weekday], day,
                kMonths[month - 1], year, int(second / 3600), int(second / 60 % 60),
                int(second % 60));
  return text;
}

std::string Base64Lines(std::string_view bytes) {
  // 57 bytes a line give its 76 characters; written in one pass into one
  // buffer, as an attachment may be large.
  constexpr size_t kLineBytes = 57;
  size_t lines = (bytes.size() + kLineBytes - 1) / kLineBytes;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + lines * 2);
  for (size_t at = 0; at < bytes.size(); at += kLineBytes) {
    AppendBase64(bytes.substr(at, kLineBytes), out);
    out += "\r\n";
  }
  return out;
}

std::string CrlfText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') continue;
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CR LF is passed over, or the pair would give two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Parameter(std::string_view name, std::string_view utf8) {
  if (IsAscii(utf8)) {
    std::string out = std::string(name) + "=\"";
    for (char c : utf8) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  std::string out = std::string(name) + "*=UTF-8''";
  // Unsigned, as %02X would print a negative char as eight digits. "é.txt" becomes %C3%A9.txt.
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == '_') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}
