// SPDX-License-Identifier: MIT
// The RTF reader's text, as the help window and the attachment reader get it.
#include <gtest/gtest.h>

#include "rtf/rtf_reader.h"

namespace {

class Collect : public RtfSink {
 public:
  void Text(std::string_view utf8, const RtfFormat&) override { text += utf8; }
  void Paragraph() override { text += '\n'; }
  std::string text;
};

std::string Read(std::string_view rtf) {
  Collect sink;
  EXPECT_TRUE(ReadRtf(rtf, sink)) << rtf;
  return sink.text;
}

// A byte the code page does not use gives U+FFFD; the rest of its run stays.
TEST(RtfReader, UnreadableByteKeepsItsRun) {
  EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'ff\\'82\\'a2}"), "あ\xEF\xBF\xBDい");
}

// A code page iconv does not know is read as Western.
TEST(RtfReader, UnknownCodePageIsWestern) {
  EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg99999 caf\\'e9}"), "café");
}

// "{\*\word": a destination the reader does not know, skipped with its
// group; a star anywhere else hides nothing.
TEST(RtfReader, StarsSkipOnlyUnknownDestinations) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1{\\*\\unknown hidden}shown}", "shown"},
      {"{\\rtf1{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", "link"},
      {"{\\rtf1{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\*\\cs7 Only sentence.}}", "Only sentence."},
      {"{\\rtf1{\\*\\cs7 \\b bold} after}", " after"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.rtf), c.text) << c.rtf;
}

// Documents as some writers leave them: a "}" too many before the end,
// the Mac and DOS code pages.
TEST(RtfReader, DocumentsAsWritersLeaveThem) {
  EXPECT_EQ(Read("{\\rtf1 a}} b}"), "a b");
  EXPECT_EQ(Read("{\\rtf1\\mac lanc\\'8e}"), "lancé");
  EXPECT_EQ(Read("{\\rtf1\\pca lanc\\'82}"), "lancé");
}

// Symbol fonts: Adobe's Symbol by name (with or without \fcharset2), its
// characters also as Word's U+F0xx; other symbol fonts' bytes as Word's
// own private-use characters, never as Latin letters.
TEST(RtfReader, SymbolFontsByTheirOwnCharacters) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1\\ftech\\fcharset2 Symbol;}}"
       "\\f0 a{\\f1 \\'c5\\'b7\\'61\\'44 \\'d3}b}",
       "a⊕•αΔ ©b"},
      {"{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;\\f1 Symbol;}\\f1 \\'b9\\'a3\\f0 \\'b9}",
       "≠≤¹"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 \\u61505?\\u61603?}", "Α≤"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 ;}}\\f1 \\'e5}", "∑"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Wingdings;}}\\f1 J\\u61514?}", "\uF04A\uF04A"},
      {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72 "
       "\\'96\\'be\\'92\\'a9;}}\\f0 \\'82\\'a0}",
       "あ"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.rtf), c.text) << c.rtf;
}

// The second byte of a double-byte character may be "{", "}" or "\":
// escaped or, by writers that escape nothing, not.
TEST(RtfReader, DoubleByteCharactersWhoseSecondByteIsRtf) {
  struct Case {
    std::string rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg932 \\'83\\{\\'83\\}\\'95\\\\\\'83\\'7b}", "ボマ表ボ"},
      {"{\\rtf1\\ansi\\ansicpg932 \x83{\x83}\x95\\\x8e\xa6 ok}", "ボマ表示 ok"},
      // The first and last lead bytes of Shift_JIS.
      {"{\\rtf1\\ansi\\ansicpg932 \x81{\x81}\x9f{}", "＋±毬"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'83{x}}", "ボx"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \xb0{\\'b0\\'a1}", "皗啊"},
      // A trail byte in the lead bytes' range, then a group.
      {"{\\rtf1\\ansi\\ansicpg932 \\'83\\'83{\\b x}}", "ャx"},
      // A backslash after a lead byte that starts a control word is RTF.
      {"{\\rtf1\\ansi\\ansicpg932 \\'83\\par x}", "\uFFFD\nx"},
      // Single-byte code pages have no lead bytes.
      {"{\\rtf1\\ansi\\ansicpg1251 \\'c0{\\b x}}", "Аx"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.rtf), c.text) << c.rtf;
}

// Ruby, which Japanese writers make with an EQ field whose result holds
// nothing: the base, then its reading in parentheses. Other fields show
// their result.
TEST(RtfReader, EquationFieldsGiveTheirText) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg932 a{\\field{\\*\\fldinst {\\f0 EQ \\\\* jc2 \\\\* "
       "\"Font:\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9\" \\\\* hps10 "
       "\\\\o\\\\ad(\\\\s\\\\up 9(\\'82\\'a9\\'82\\'f1\\'82\\'b6),\\'8a\\'bf\\'8e\\'9a)}}"
       "{\\fldrslt {\\f0 \\'8a\\'bf\\'8e\\'9a}}}b}",
       "a漢字（かんじ）b"},
      {"{\\rtf1{\\field{\\*\\fldinst EQ \\\\o(\\\\s\\\\up 8(\\u12362?\\u12422?),\\u28271?)}"
       "{\\fldrslt }}}",
       "湯（おゆ）"},
      {"{\\rtf1 x{\\field{\\*\\fldinst { EQ \\\\f(1,2)}}{\\fldrslt 0.5}}y}", "x1/2y"},
      {"{\\rtf1{\\field{\\*\\fldinst eq \\\\o\\\\ac(\\\\s\\\\up 6(a\\\\,b),c) d}}}", "c（a,b） d"},
      // A reading is an argument raised whole; spaces around the pieces
      // are no words.
      {"{\\rtf1{\\field{\\*\\fldinst EQ \\\\o\\\\ad( \\\\s\\\\up 9(r) , b )}}}", "b（r）"},
      {"{\\rtf1{\\field{\\*\\fldinst EQ \\\\o(a\\\\s\\\\up 5(b),c)}}}", "abc"},
      {"{\\rtf1{\\field{\\*\\fldinst EQ \\\\o(\\\\s\\\\up 5(b)x,c)}}}", "bxc"},
      // A comma and parentheses outside any drawing are the text's own.
      {"{\\rtf1{\\field{\\*\\fldinst EQ 1, (2)}}}", "1, (2)"},
      // An EQ field that draws nothing shows nothing.
      {"{\\rtf1{\\field{\\*\\fldinst EQ}{\\fldrslt x}}}", ""},
      {"{\\rtf1{\\field{\\fldinst PAGE}{\\fldrslt 3}}}", "3"},
      {"{\\rtf1{\\field{\\*\\fldinst EQUATION}{\\fldrslt shown}}}", "shown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.rtf), c.text) << c.rtf;
}

}  // namespace
