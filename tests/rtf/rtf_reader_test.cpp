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

}  // namespace
