// SPDX-License-Identifier: MIT
#include "mime/japanese_output.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>

namespace {

// Text in code page 932 is rewritten for the charset that JapaneseOutputOf found for a name. Both
// converters go through the bytes telling half-width katakana, two-byte pairs and single bytes
// apart, and turn pairs into JIS codes with ToJis, putting the geta mark where it refuses. EUC-JP
// then just sets the high bits, while ISO-2022-JP must track which character set its last escape
// sequence chose.
constexpr char kGetaJis[] = "\x22\x2e";  // 〓, row 2 cell 14

// JIS codes of the full-width forms of half-width katakana 0xA1 to 0xDF.
constexpr uint16_t kFullWidth[] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541,
    0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555,
    0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C};

// The gap from 0xA0 to 0xDF holds the one-byte katakana, so a byte is never both a lead and a
// kana.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsHalfWidthKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// The JIS row and cell bytes (0x21 to 0x7E each) of a code page 932 pair;
// false for the user-defined and IBM rows past the 94th.
bool ToJis(unsigned char lead, unsigned char trail, char jis[2]) {
  if (lead >= 0xF0 || trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  // Each lead byte covers two rows of 94 cells, and leads from 0xE0 move down by 0x40 to follow
  // 0x9F directly. For 0x88 0x9F the row is 7 * 2 + 0x21 = 0x2F; the trail lies in the second
  // half, so the result is 0x30 0x21.
  int row = ((lead >= 0xE0 ? lead - 0x40 : lead) - 0x81) * 2 + 0x21;
  int cell = trail;
  if (cell >= 0x9F) {
    ++row;
    cell -= 0x7E;
  } else {
    // Trail bytes leave out 0x7F, so those past it move down by one more: 0x7E gives 0x5F and 0x80
    // gives 0x60.
    cell -= cell >= 0x80 ? 0x20 : 0x1F;
  }
  jis[0] = static_cast<char>(row);
  jis[1] = static_cast<char>(cell);
  return true;
}

// The full-width JIS code of the half-width kana at text[i], joined with a
// voiced or semi-voiced mark after it where the two make one kana; i is
// moved past what was taken.
uint16_t FullWidthKana(std::string_view text, size_t& i) {
  auto kana = static_cast<unsigned char>(text[i++]);
  // The byte must be from 0xA1 to 0xDF, or the index leaves the table; the caller checks this with
  // IsHalfWidthKana.
  uint16_t code = kFullWidth[kana - 0xA1];
  unsigned char mark = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  bool voiceable = (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE);
  // The voiced form of this kana does not follow its plain form 0x2526 in JIS, so adding 1 would
  // give another letter.
  if (mark == 0xDE && kana == 0xB3) {
    ++i;
    return 0x2574;  // ヴ
  }
  if (mark == 0xDE && voiceable) {
    ++i;
    return static_cast<uint16_t>(code + 1);
  }
  // JIS puts the plain, voiced and semi-voiced forms side by side: 0xCA is 0x254F, with 0xDE
  // 0x2550, with 0xDF 0x2551. A mark that joins nothing is left for the next call, which writes it
  // as a character.
  if (mark == 0xDF && kana >= 0xCA && kana <= 0xCE) {
    ++i;
    return static_cast<uint16_t>(code + 2);
  }
  return code;
}

std::string ToEucJp(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (IsHalfWidthKana(c)) {
      // 0x8E is EUC's single shift: the next byte alone is read as half-width katakana.
      out += '\x8e';
      out += static_cast<char>(c);
    } else if (IsLead(c) && i + 1 < text.size()) {
      char jis[2];
      // The trail byte is taken even when the pair has no JIS code, so one geta mark replaces both
      // bytes.
      if (!ToJis(c, static_cast<unsigned char>(text[++i]), jis)) std::copy_n(kGetaJis, 2, jis);
      out += static_cast<char>(jis[0] | 0x80);
      out += static_cast<char>(jis[1] | 0x80);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ToIso2022Jp(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool kanji = false;
  // Writes an escape sequence only when the set changes, so a run of kanji shares one.
  auto shift = [&](bool toKanji) {
    if (toKanji != kanji) out += toKanji ? "\x1b$B" : "\x1b(B";
    kanji = toKanji;
  };
  // No step here: each branch moves i past what it took, one or two bytes.
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    char jis[2];
    if (IsHalfWidthKana(c)) {
      uint16_t code = FullWidthKana(text, i);
      jis[0] = static_cast<char>(code >> 8);
      jis[1] = static_cast<char>(code & 0xFF);
    } else if (IsLead(c) && i + 1 < text.size()) {
      if (!ToJis(c, static_cast<unsigned char>(text[i + 1]), jis)) std::copy_n(kGetaJis, 2, jis);
      i += 2;
    } else {
      // Line breaks pass here too, so a line that held kanji is back in ASCII before it ends.
      shift(false);
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    shift(true);
    out.append(jis, 2);
  }
  shift(false);
  return out;
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names) {
  // strcasecmp needs a NUL at the end, which a string_view does not promise.
  std::string text(name);
  for (const char* each : names) {
    if (strcasecmp(text.c_str(), each) == 0) return true;
  }
  return false;
}

}  // namespace

JapaneseOutput JapaneseOutputOf(std::string_view name) {
  if (IsOneOf(name, {"Shift_JIS", "Shift-JIS", "SJIS", "x-sjis", "MS_Kanji", "csShiftJIS"})) {
    return JapaneseOutput::kShiftJis;
  }
  if (IsOneOf(name, {"EUC-JP", "EUCJP", "x-euc-jp", "csEUCPkdFmtJapanese"})) {
    return JapaneseOutput::kEucJp;
  }
  if (IsOneOf(name, {"ISO-2022-JP", "csISO2022JP"})) return JapaneseOutput::kIso2022Jp;
  return JapaneseOutput::kNone;
}

std::string FromCp932(std::string_view cp932, JapaneseOutput charset) {
  switch (charset) {
    case JapaneseOutput::kEucJp:
      return ToEucJp(cp932);
    case JapaneseOutput::kIso2022Jp:
      return ToIso2022Jp(cp932);
    // kNone lands here as well as kShiftJis, and its text stays in code page 932.
    default:
      return std::string(cp932);
  }
}
