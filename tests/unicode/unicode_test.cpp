// SPDX-License-Identifier: MIT
// Characters written as UTF-8, and charsets read into it, for the HTML and
// RTF readers and the help window.
#include <gtest/gtest.h>

#include "unicode/iconv_decode.h"
#include "unicode/utf8.h"

namespace {

std::string Utf8(char32_t code) {
  std::string out;
  AppendUtf8(code, out);
  return out;
}

// Each length's first and last character; what is no character as U+FFFD.
TEST(AppendUtf8, EveryLengthAndWhatIsNoCharacter) {
  struct Case {
    char32_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.code), c.utf8) << std::hex << unsigned{c.code};
}

TEST(DecodeToUtf8, StrictFailsLenientGoesOn) {
  // "あ", a byte CP932 does not use, "い".
  const std::string bytes = "\x82\xA0\xFF\x82\xA2";
  EXPECT_EQ(DecodeToUtf8(bytes, "CP932", false), "あ\xEF\xBF\xBDい");
  EXPECT_EQ(DecodeToUtf8(bytes, "CP932", true), std::nullopt);
  EXPECT_EQ(DecodeToUtf8("\x82\xA0\x82\xA2", "CP932", true), "あい");
  EXPECT_EQ(DecodeToUtf8("", "CP932", true), "");
  EXPECT_EQ(DecodeToUtf8("abc", "NO-SUCH-CHARSET", false), std::nullopt);
  // Longer than one step of the conversion.
  std::string many(10000, 'x');
  EXPECT_EQ(DecodeToUtf8(many, "CP932", true), many);
}

}  // namespace
