// SPDX-License-Identifier: MIT
#include "mime/charset.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Every charset name a mail declares may open a converter; thousands of
// invented names must not keep thousands open, and a name dropped from the
// cache converts as well when it comes back.
TEST(Utf8Decoder, KeepsABoundedNumberOfConverters) {
  Utf8Decoder decoder;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) {
      const std::string name = "CP932//x" + std::to_string(i);
      ASSERT_EQ(decoder.ToUtf8("\x82\xa0", name), "\xe3\x81\x82") << name;
      ASSERT_LE(decoder.OpenConverters(), Utf8Decoder::kMaxConverters);
    }
  }
  // One charset, one converter, however often it is used.
  Utf8Decoder fresh;
  for (int i = 0; i < 3; ++i) fresh.ToUtf8("\x82\xa0", "CP932//x");
  EXPECT_EQ(fresh.OpenConverters(), 1u);
}

// Undeclared or wrongly declared bytes: each guess in its turn, Latin-1
// last, which reads any bytes.
TEST(Utf8Decoder, GuessesInOrder) {
  struct Case {
    const char* bytes;
    const char* declared;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "", "plain"},
      {"caf\xc3\xa9", "", "café"},
      {"\x89\xef\x8b\x63", "", "会議"},
      {"\xc5\xec\xb5\xfe", "", "東京"},
      {"caf\xe9 \xff", "", "café ÿ"},
      {"caf\xe9", "ISO-8859-15", "café"},
      {"caf\xc3\xa9", "us-ascii", "café"},
      {"\x93\xfa\x96\x7b", "iso-2022-jp", "日本"},
      {"\x1b$B$\"\x1b(B", "ISO-2022-JP", "あ"},
  };
  Utf8Decoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(decoder.ToUtf8(c.bytes, c.declared), c.expected) << c.bytes;
    EXPECT_EQ(decoder.ToUtf8Owned(c.bytes, c.declared), c.expected) << c.bytes;
  }
}

// Text declared UTF-8 is read by the program's own UTF-8 rules, never the
// iconv of the system: glibc's takes a sequence past U+10FFFF (F6 BC 90 91)
// for UTF-8, Windows' does not, and the records must be the same on both.
TEST(Utf8Decoder, DeclaredUtf8IsCheckedByItsOwnRules) {
  Utf8Decoder decoder;
  std::string out = "left";
  for (const char* name : {"UTF-8", "utf-8", "UTF8"}) {
    EXPECT_FALSE(decoder.ConvertWhole("\xf6\xbc\x90\x91", name, out)) << name;
    EXPECT_FALSE(decoder.ConvertWhole("\xed\xa0\x80", name, out)) << name;  // a surrogate
    ASSERT_TRUE(decoder.ConvertWhole("caf\xc3\xa9", name, out)) << name;
    EXPECT_EQ(out, "café");
  }
  // Declared UTF-8 but none: read as undeclared bytes are, CP932 first.
  EXPECT_EQ(decoder.ToUtf8("--\xf6\xbc\x90\x91", "utf-8"), "--\uE4E3髄");
  EXPECT_EQ(decoder.OpenConverters(), 1u);
}

}  // namespace

namespace {

// The Japanese output charsets write the same bytes on every system: from
// code page 932, NEC's characters included, half-width kana full-width in
// ISO-2022-JP, and 〓 for what has no place.
TEST(OutputCharset, JapaneseCharsetsAreWrittenFromCodePage932) {
  struct Case {
    const char* charset;
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"Shift_JIS", "①〜－−ｶﾞ\r\n", "\x87\x40\x81\x60\x81\x7c\x81\x7c\xb6\xde\r\n"},
      {"Shift_JIS", "é", "\x81\xac"},
      {"EUC-JP", "あ①〜ｶﾞ表\r\n", "\xa4\xa2\xad\xa1\xa1\xc1\x8e\xb6\x8e\xde\xc9\xbd\r\n"},
      {"euc-jp", "é纊ⅰ", "\xa2\xae\xa2\xae\xa2\xae"},
      {"EUC-JP", "麾", "\xdd\xe0"},  // lead 0x9F, trail 0x80 in code page 932
      {"ISO-2022-JP", "a①b", "a\x1b$B-!\x1b(Bb"},
      {"ISO-2022-JP", "ｶﾞｳﾞﾊﾟﾝ。\r\n", "\x1b$B%,%t%Q%s!#\x1b(B\r\n"},
      {"iso-2022-jp", "〜é", "\x1b$B!A\".\x1b(B"},
  };
  for (const Case& c : cases) {
    OutputCharset output(c.charset);
    EXPECT_EQ(output.Convert(c.text), c.bytes) << c.charset << " " << c.text;
  }
}

}  // namespace
