// SPDX-License-Identifier: MIT
#include "cli/list_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The text of bytes given in the pieces a pipe may cut them into.
std::string Read(std::string_view bytes, size_t cut, size_t piece) {
  // A piece of 0 would never end the loop, so callers pass at least 1. End comes last because it
  // may still add text, such as U+FFFD for half a character left over.
  ListText text;
  // A cut of 0 makes this first piece empty, which must not settle whether the list has a mark.
  std::string out = text.Take(bytes.substr(0, cut));
  for (size_t at = cut; at < bytes.size(); at += piece) out += text.Take(bytes.substr(at, piece));
  return out + text.End();
}

// A mark is dropped and UTF-16 becomes UTF-8, while bytes without a leading mark come out
// unchanged, even when a mark follows later.
TEST(ListText, SameTextWhereverTheListIsCut) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // Literals with NUL bytes need the s suffix, or the string would end at the first NUL. They are
  // split after some hex escapes because a following "a" would be read as another hex digit. The
  // surrogate pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const Case cases[] = {
      {"UTF-8 BOM",
       "\xef\xbb\xbf"
       "a\\日\r\n",
       "a\\日\r\n"},
      {"UTF-16LE BOM",
       "\xff\xfe"
       "a\0\\\0\xe5\x65\r\0\n\0"s,
       "a\\日\r\n"},
      {"UTF-16BE BOM",
       "\xfe\xff"
       "\0a\0\\\x65\xe5\0\r\0\n"s,
       "a\\日\r\n"},
      {"surrogate pair",
       "\xff\xfe"
       "\x3d\xd8\x00\xde"
       "x\0"s,
       "😀x"},
      {"the first and last pairs",
       "\xfe\xff"
       "\xd8\x00\xdc\x00\xdb\xff\xdf\xff"s,
       "\U00010000\U0010ffff"},
      {"lone high surrogate",
       "\xff\xfe"
       "\x3d\xd8"
       "x\0"s,
       "\ufffdx"},
      {"lone low surrogate",
       "\xfe\xff"
       "\xde\x00\0x"s,
       "\ufffdx"},
      {"high surrogate at the end",
       "\xff\xfe"
       "x\0\x3d\xd8"s,
       "x\ufffd"},
      {"odd byte at the end",
       "\xff\xfe"
       "x\0y"s,
       "x\ufffd"},
      {"NUL-ended UTF-16",
       "\xff\xfe"
       "a\0\0\0b\0\0\0"s,
       "a\0b\0"s},
      {"mark only", "\xff\xfe", ""},
      {"no mark", "\x93\xfa\n\xef\xbb\xbf", "\x93\xfa\n\xef\xbb\xbf"},
      {"a mark's first bytes", "\xef\xbb", "\xef\xbb"},
      {"a mark's first byte, then a name",
       "\xfe"
       "a",
       "\xfe"
       "a"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      // Pieces of 1 split each UTF-16 unit, pieces of 3 end in the middle of one every other time,
      // and size + 1 takes the rest at once while staying above 0 for the empty list.
      for (size_t piece : {size_t{1}, size_t{3}, c.bytes.size() + 1}) {
        EXPECT_EQ(Read(c.bytes, cut, piece), c.text)
            << c.what << ", cut at " << cut << ", then " << piece << " at a time";
      }
    }
  }
}

TEST(ListText, MarkedWhenTheListBeginsWithAMark) {
  // Only the first element names std::pair; the type of the others follows from it.
  for (const auto& [bytes, marked] : {std::pair{"\xef\xbb\xbf"
                                                "a"s,
                                                true},
                                      {"\xff\xfe"
                                       "a\0"s,
                                       true},
                                      {"\xfe\xff"
                                       "\0a"s,
                                       true},
                                      {"a\xef\xbb\xbf"s, false},
                                      {"\xef\xbb"s, false},
                                      {""s, false}}) {
    ListText text;
    text.Take(bytes);
    // Marked is asked after End, when "\xef\xbb" can no longer grow into a whole mark.
    text.End();
    EXPECT_EQ(text.Marked(), marked) << bytes;
  }
}

TEST(ListText, Utf16WithoutAMarkIsToldFromNulEndedPaths) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf16;
  };
  // NUL bytes are compared at even and odd offsets. "Three ASCII characters" has 1 even and 3 odd
  // and passes; "half as many" has 2 and 4 and fails. One-sidedness isn't enough: both NULs of
  // "./a\0./b\0" are at odd offsets, yet it is no UTF-16. A list with a mark gives false too,
  // whatever its NULs.
  const Case cases[] = {
      {"UTF-16LE", "C\0:\0\\\0a\0.\0e\0m\0l\0\r\0\n\0"s, true},
      {"UTF-16BE", "\0C\0:\0\\\0a\0.\0e\0m\0l\0\r\0\n"s, true},
      // 一 is U+4E00: a NUL on the other side now and then.
      {"UTF-16LE, Japanese first", "\x00\x4e\xe5\x65\x00\x4e/\0a\0.\0e\0m\0l\0\r\0\n\0"s, true},
      {"three ASCII characters",
       "\x00\x4e"
       "a\0b\0c\0"s,
       true},
      // UTF-16 has most of its NUL bytes on one side.
      {"half as many on the other side",
       "\x00\x4e\x00\x4e"
       "a\0b\0c\0d\0"s,
       false},
      {"two",
       "\x00\x4e"
       "a\0b\0\x00\x4e"s,
       false},
      {"find -print0", "./mail/0001.wml\0./mail/0002.wml\0"s, false},
      {"find -print0, short names", "./a\0./b\0"s, false},
      {"NUL bytes only", std::string(64, '\0'), false},
      {"a NUL late in a list", std::string(2000, 'a') + "\0b\0c\0d\0"s, false},
      {"UTF-16LE with its mark",
       "\xff\xfe"
       "C\0:\0\\\0a\0"s,
       false},
  };
  for (const Case& c : cases) {
    ListText text;
    // The answer is read after Take alone, with no End.
    text.Take(c.bytes);
    EXPECT_EQ(text.LooksLikeUtf16(), c.utf16) << c.what;
  }
}

}  // namespace
