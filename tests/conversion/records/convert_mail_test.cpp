// SPDX-License-Identifier: MIT
#include "conversion/records/convert_mail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks the record made from a mail: a frame of "#" tag lines around the escaped mail text. Most
// cases go through Record, which converts the mail from a LineList, from its bytes and as a
// stream, and requires the same result from the three ways before returning the lines. Body and
// the table tests then cut out the part they are about. StringSink gathers written bytes in a
// string so that the line ends are compared as well.
struct StringSink : ByteSink {
  std::string text;
  void Write(std::string_view bytes) override { text += bytes; }
};

std::vector<std::string> Lines(const LineList& list) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < list.Count(); ++i) lines.emplace_back(list[i]);
  return lines;
}

// The record of a mail with the given text. Every case also checks that the
// record made straight from the bytes (as mail2ren makes it, streaming) is
// the same, byte for byte.
std::vector<std::string> Record(std::string_view mail, const ConversionOptions& options = {},
                                std::string_view path = "C:\\mail\\0001.wml") {
  LineList mailLines;
  mailLines.SetText(mail);
  LineList output;
  ConvertMail(path, mailLines, options, output);
  std::vector<std::string> lines = Lines(output);

  LineList direct;
  ConvertMailText(path, mail, options, direct);
  EXPECT_EQ(Lines(direct), lines) << "from the bytes";
  StringSink expected;
  output.WriteTo(expected);
  StringSink streamed;
  LineList streaming;
  // The sink is set before converting and Flush comes after, so that lines still held in the list
  // reach it before the texts are compared.
  streaming.StreamTo(&streamed);
  ConvertMailText(path, mail, options, streaming);
  streaming.Flush();
  EXPECT_EQ(streamed.text, expected.text) << "from the bytes, streaming";
  return lines;
}

// The record's lines between the width/file-name lines and "#E".
std::vector<std::string> Body(std::string_view mail) {
  ConversionOptions options;
  // Without the file name line the body starts right after the width line.
  options.recordFileName = false;
  std::vector<std::string> lines = Record(mail, options);
  auto width = std::find(lines.begin(), lines.end(), "#W76");
  // The first "#W76" is the width line, since body lines beginning with "#" get a space in front.
  // The two lines dropped at the end are "#E" and the empty line after it.
  return std::vector<std::string>(width + 1, lines.end() - 2);
}

TEST(ConvertMail, WorkedExampleMatchesGoldenFile) {
  LineList mailLines;
  mailLines.LoadFromFile(FixturePath("worked_example.wml"));
  LineList output;
  // Calls ConvertMail directly because the test also looks at the mail lines afterwards, which
  // Record keeps to itself.
  ConvertMail("C:\\mail\\0001.wml", mailLines, ConversionOptions{}, output);
  StringSink sink;
  output.WriteTo(sink);
  EXPECT_EQ(sink.text, ReadFile(FixturePath("worked_example.ren")));
  EXPECT_EQ(mailLines[4], " #1") << "the mail lines are escaped in place";
}

TEST(ConvertMail, EmptyMailGivesFrameOnly) {
  // No field is found, so there are no keyword or title lines; the last, empty entry stands for
  // the line end after "#E".
  EXPECT_THAT(Record(""), ElementsAre("#S", "#W76", "#F0001.wml", "#E", ""));
}

TEST(ConvertMail, KeywordLinesFollowFieldOrderNotMailOrder) {
  ConversionOptions all;
  all.includeTo = all.includeReplyTo = all.includeCc = true;
  // The mail has its fields out of order and a second From, which gives no keyword line of its
  // own: the first match counts.
  std::string mail =
      "CC: c\nReply-To: r\nDate: d\nTo: t\nFrom: f\nSubject: s\nFrom: second\n\nbody\n";
  std::vector<std::string> lines = Record(mail, all);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 8),
              ElementsAre("#S", "#KSubject: s", "#KFrom: f", "#KTo: t", "#KDate: d",
                          "#KReply-To: r", "#KCC: c", "#T s"));
}

TEST(ConvertMail, HeaderMatching) {
  struct Case {
    const char* mail;
    bool everyField;
    std::vector<std::string> head;  // the lines after "#S" up to "#W76"
  };
  // Names match by exact case, so "subject:" and "Cc:" give nothing. The search does not stop at
  // the empty line after the header, a folded line is not joined to its field, and "#T" takes what
  // follows the colon, space included. "To:" needs its option, while From and Date are on by
  // default.
  const Case cases[] = {
      {"Subject:Hello", false, {"#KSubject:Hello", "#THello"}},
      {"Subject:", false, {"#KSubject:", "#T"}},
      {"subject: x\nX-Subject: y\nSUBJECT: z", false, {}},
      {"Cc: a\ncc: b", true, {}},
      {"Reply-To: r", true, {"#KReply-To: r"}},
      {"From: a\n\nSubject: quoted", false, {"#KSubject: quoted", "#KFrom: a", "#T quoted"}},
      {"Subject: folded\n  more", false, {"#KSubject: folded", "#T folded"}},
      {"To: t\nFrom: f\nDate: d", false, {"#KFrom: f", "#KDate: d"}},
      {"Subject: \x83\x5c\x1a", false, {"#KSubject: \x83\x5c\x1a", "#T \x83\x5c\x1a"}},
  };
  for (const Case& c : cases) {
    ConversionOptions options;
    options.recordFileName = false;
    if (c.everyField) options.includeTo = options.includeReplyTo = options.includeCc = true;
    std::vector<std::string> lines = Record(c.mail, options);
    auto width = std::find(lines.begin(), lines.end(), "#W76");
    // Starts after "#S" and stops before the width line, leaving the keyword and title lines.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, width), ElementsAreArray(c.head))
        << c.mail;
  }
}

TEST(ConvertMail, NoOptionalFieldsStillGivesSubject) {
  ConversionOptions none;
  // Subject is still written with these switched off, and the header lines stay in the body as
  // ordinary text.
  none.includeFrom = none.includeDate = false;
  none.recordFileName = false;
  EXPECT_THAT(Record("From: f\nDate: d\nSubject: s", none),
              ElementsAre("#S", "#KSubject: s", "#T s", "#W76", "From: f", "Date: d", "Subject: s",
                          "#E", ""));
}

TEST(ConvertMail, BodyEscaping) {
  struct Case {
    const char* mail;
    std::vector<std::string> body;
  };
  // The first 0x1A of a line is dropped and later ones stay: "a", 0x1A, "b", 0x1A, "c" becomes
  // "ab", 0x1A, "c". The literals are split there because "\x1ab" would be read as one longer hex
  // escape.
  const Case cases[] = {
      {"#1", {" #1"}},
      {"#E\n#S", {" #E", " #S"}},
      {" #already", {" #already"}},
      {"a\x1a"
       "b\x1a"
       "c",
       {"ab\x1a"
        "c"}},
      {"x\r\n\x1a", {"x", ""}},
      {"#\x1a#", {" ##"}},
      // A 0x1A byte in front of "#" must not let the line pass for a tag.
      {"\x1a#E", {" #E"}},
      {"\x1a#S\n\x1a\x1a#", {" #S", "\x1a#"}},
      {"plain\ttext", {"plain\ttext"}},
  };
  for (const Case& c : cases) EXPECT_THAT(Body(c.mail), ElementsAreArray(c.body)) << c.mail;
}

TEST(ConvertMail, WidthLine) {
  struct Case {
    std::string width;
    std::string line;
  };
  // The width text is copied, not checked as a number. An empty one gives 76, and CR and LF become
  // a space each, so "7\r\n6" turns into "7  6" and can't break the line in two.
  const Case cases[] = {
      {"80", "#W80"},
      {"", "#W76"},
      {" 8", "#W 8"},
      {"abc", "#Wabc"},
      {"7\r\n6", "#W7  6"},
#ifndef _WIN32
      // Bytes as typed; Windows gives text, written in code page 932.
      {"\x82\x56", "#W\x82\x56"},
#endif
  };
  for (const Case& c : cases) {
    ConversionOptions options;
    options.widthText = c.width;
    // An empty mail has no keyword lines, so the width line is second, after "#S".
    EXPECT_EQ(Record("", options)[1], c.line) << c.width;
  }
}

TEST(ConvertMail, FileNameLine) {
  struct Case {
    std::string path;
    std::vector<std::string> lines;  // the lines after "#W76"
  };
  // The name is what follows the last "\\" or "/", on either platform. A path ending in a
  // separator leaves no name and no "#F" line, and line breaks in a name become spaces.
  const Case cases[] = {
      {"C:\\mail\\0001.wml", {"#F0001.wml", "#E", ""}},
      {"/home/taro/mail/0001.wml", {"#F0001.wml", "#E", ""}},
      {"0001.wml", {"#F0001.wml", "#E", ""}},
      {"C:\\mail\\", {"#E", ""}},
      {"/home/taro/mail/", {"#E", ""}},
      {"/mail/a\\b.wml", {"#Fb.wml", "#E", ""}},
      // Byte-wise: the 0x5C trail byte of a Shift-JIS character cuts the name.
      {"C:\\mail\\\x83\x5cX.wml", {"#FX.wml", "#E", ""}},
      {"/mail/line\nbreak\r.wml", {"#Fline break .wml", "#E", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Record("", ConversionOptions{}, c.path);
    // Skips "#S" and "#W76", the two lines before the file name when the mail is empty.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()), ElementsAreArray(c.lines))
        << c.path;
  }
  ConversionOptions off;
  off.recordFileName = false;
  EXPECT_THAT(Record("", off), ElementsAre("#S", "#W76", "#E", ""));
}

}  // namespace
