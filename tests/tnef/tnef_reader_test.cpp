// SPDX-License-Identifier: MIT
// The TNEF reader on real winmail.dat files (the test data of ytnef and of
// the tnef command, which lists the same files) and on broken streams made
// by tests/fixtures/tnef/make_fixtures.py.
#include "tnef/tnef_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/test_files.h"
#include "tnef/lzfu.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::StartsWith;

std::string Fixture(const std::string& name) { return ReadFile(FixturePath("tnef/" + name)); }

using Files = std::vector<std::pair<std::string, size_t>>;

// Each file's name and size, those of attached messages after their own.
void Collect(const TnefMessage& message, Files& files) {
  for (const TnefAttachment& attachment : message.attachments) {
    if (attachment.message) {
      Collect(*attachment.message, files);
    } else {
      files.emplace_back(attachment.name.bytes, attachment.data.size());
    }
  }
}

Files FilesOf(const TnefMessage& message) {
  Files files;
  Collect(message, files);
  return files;
}

struct RealCase {
  const char* file;
  Files files;  // as the tnef command lists and extracts them
};

// The names and sizes `tnef -t` and `tnef -C` give for the same files.
TEST(TnefReader, RealFilesGiveTheFilesTheTnefCommandGives) {
  const RealCase cases[] = {
      {"ytnef/winmail.dat", {{"zappa_av1.jpg", 2937}, {"bookmark.htm", 85805}}},
      {"ytnef/one-file.tnef", {{"AUTHORS", 244}}},
      {"ytnef/long-filename.tnef", {{"allproductsmar2000.dat", 279}}},
      {"ytnef/multi-value-attribute.tnef", {{"208225 (5 seconds) Voice Mail.mp3", 10656}}},
      {"ytnef/missing-filenames.tnef",
       {{"generpts.src", 61210},
        {"TechlibDEC99.doc", 33792},
        {"TechlibDEC99-JAN00.doc", 34304},
        {"TechlibNOV99.doc", 33792}}},
      {"ytnef/rtf.tnef", {}},
      {"tnef/MAPI_ATTACH_DATA_OBJ.tnef",
       {{"VIA_Nytt_1402.doc", 61952},
        {"VIA_Nytt_1402.pdf", 213685},
        {"VIA_Nytt_14021.htm", 68919}}},
      {"tnef/data-before-name.tnef", {{"AUTOEXEC.BAT", 0}, {"CONFIG.SYS", 0}, {"boot.ini", 289}}},
      {"tnef/two-files.tnef", {{"AUTHORS", 244}, {"README", 893}}},
      {"tnef/unicode-mapi-attr-name.tnef",
       {{"spaconsole2.cfg", 8387},
        {"image001.png", 3815},
        {"image002.png", 3573},
        {"image003.png", 3792}}},
      {"tnef/unicode-mapi-attr.tnef", {{"example.dat", 1024}}},
      {"tnef/body.tnef", {}},
      {"tnef/triples.tnef", {}},
      {"tnef/multi-name-property.tnef", {}},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.file);
    TnefMessage message = ReadTnef(Fixture(c.file));
    EXPECT_EQ(message.problem, TnefProblem::kNone);
    EXPECT_THAT(FilesOf(message), ElementsAreArray(c.files));
  }
}

TEST(TnefReader, RealFilesGiveTheirBodies) {
  TnefMessage html = ReadTnef(Fixture("tnef/body.tnef"));
  EXPECT_EQ(html.subject.bytes, "Bill of Rights");
  EXPECT_EQ(html.codepage, 1252u);
  EXPECT_THAT(html.html.bytes, StartsWith("<!DOCTYPE HTML"));
  EXPECT_EQ(html.html.bytes.size(), 5358u);

  TnefMessage rtf = ReadTnef(Fixture("ytnef/rtf.tnef"));
  EXPECT_THAT(rtf.rtf, StartsWith("{\\rtf1"));
  EXPECT_EQ(rtf.rtf.size(), 593u);

  // attBody, and a Cyrillic code page.
  TnefMessage text = ReadTnef(Fixture("tnef/triples.tnef"));
  EXPECT_EQ(text.body.bytes.size(), 20u);
  EXPECT_FALSE(text.body.utf8);
  EXPECT_EQ(text.codepage, 1251u);
  EXPECT_EQ(CodepageCharset(text.codepage), "CP1251");

  TnefMessage types = ReadTnef(Fixture("tnef/unicode-mapi-attr-name.tnef"));
  ASSERT_EQ(types.attachments.size(), 4u);
  EXPECT_EQ(types.attachments[0].mimeType, "");
  EXPECT_EQ(types.attachments[1].mimeType, "image/png");
}

TEST(TnefReader, TextKeepsItsCodePageOrIsUtf8) {
  TnefMessage message = ReadTnef(Fixture("bad/sound.tnef"));
  ASSERT_EQ(message.problem, TnefProblem::kNone);
  EXPECT_EQ(message.codepage, 932u);
  // PT_STRING8: the bytes as sent, in code page 932.
  EXPECT_EQ(message.subject.bytes, "\x89\xEF\x8B\x63\x82\xCC\x8C\x8F");
  EXPECT_FALSE(message.subject.utf8);
  // PT_UNICODE: UTF-8 already, without the NUL that ends it.
  EXPECT_EQ(message.body.bytes, "本文です。");
  EXPECT_TRUE(message.body.utf8);
  ASSERT_EQ(message.attachments.size(), 2u);
  // The long file name wins over the short title given before it.
  EXPECT_EQ(message.attachments[0].name.bytes, "報告書.txt");
  EXPECT_TRUE(message.attachments[0].name.utf8);
  EXPECT_EQ(message.attachments[0].mimeType, "text/plain");
  EXPECT_EQ(message.attachments[0].data, "はい");
  EXPECT_EQ(message.attachments[1].name.bytes, "data.bin");
  EXPECT_FALSE(message.attachments[1].name.utf8);
  EXPECT_EQ(message.attachments[1].data, std::string("\0\1\2", 3));
}

TEST(TnefReader, UnicodeTextOfEveryLengthAndTheCodePageThatCounts) {
  TnefMessage message = ReadTnef(Fixture("bad/strings.tnef"));
  ASSERT_EQ(message.problem, TnefProblem::kNone);
  // A surrogate pair is one character, a lone one (high or low) U+FFFD; a
  // NUL ends the text.
  // Each length's first and last character.
  EXPECT_EQ(message.subject.bytes,
            "Aé日😀\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\uFFFDB\uFFFD\uFFFD");
  EXPECT_EQ(message.body.bytes, "A\uFFFD");
  // The message's code page over the stream's and the internet one.
  EXPECT_EQ(message.codepage, 932u);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0].name.bytes, "TITLE.TXT");
  // Only the internet code page given: it is the text's.
  TnefMessage internet = ReadTnef(Fixture("bad/internet_codepage.tnef"));
  EXPECT_EQ(internet.codepage, 50220u);
  EXPECT_EQ(CodepageCharset(internet.codepage), "CP932");
  EXPECT_EQ(internet.body.bytes, "\x96\x7b\x95\xb6");
}

struct BadCase {
  const char* file;
  TnefProblem problem;
  Files files;  // what is read before the fault, and after where it can be
};

TEST(TnefReader, BrokenStreamsKeepWhatCanBeRead) {
  const BadCase cases[] = {
      {"bad/not_tnef.tnef", TnefProblem::kNotTnef, {}},
      {"bad/cut.tnef", TnefProblem::kTruncated, {{"報告書.txt", 6}, {"data.bin", 0}}},
      {"bad/lying_length.tnef", TnefProblem::kTruncated, {{"報告書.txt", 6}, {"data.bin", 0}}},
      // Attributes keep their own lengths: a bad property list spoils its
      // attribute only.
      {"bad/lying_count.tnef", TnefProblem::kBadProperty, {{"報告書.txt", 6}, {"data.bin", 3}}},
      {"bad/lying_value_length.tnef",
       TnefProblem::kBadProperty,
       {{"REPORT.TXT", 6}, {"data.bin", 3}}},
      {"bad/unknown_type.tnef", TnefProblem::kBadProperty, {{"報告書.txt", 6}, {"data.bin", 3}}},
      {"bad/cut_name.tnef", TnefProblem::kBadProperty, {{"報告書.txt", 6}, {"data.bin", 3}}},
      {"bad/bad_rtf.tnef", TnefProblem::kBadRtf, {{"報告書.txt", 6}, {"data.bin", 3}}},
      // Wrong checksums are read as if right.
      {"bad/bad_checksums.tnef", TnefProblem::kNone, {{"REPORT.TXT", 4}}},
      // A real stream with a level no one defines, which tnef stops at.
      {"ytnef/oob-TNEFVersion-SwapWord.tnef", TnefProblem::kNone, {}},
      // Its last attribute's length runs past the end.
      {"tnef/garbage-at-end.tnef", TnefProblem::kTruncated, {}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.file);
    TnefMessage message = ReadTnef(Fixture(c.file));
    EXPECT_EQ(message.problem, c.problem);
    EXPECT_THAT(FilesOf(message), ElementsAreArray(c.files));
  }
  // The subject and body given before the lying count stay.
  TnefMessage lying = ReadTnef(Fixture("bad/lying_count.tnef"));
  EXPECT_EQ(lying.body.bytes, "本文です。");
}

TEST(TnefReader, EveryCutOfAStreamIsToldOrWhole) {
  std::string whole = Fixture("bad/sound.tnef");
  // Where attributes end, a cut stream is a whole shorter one.
  std::vector<size_t> ends;
  for (size_t at = 6; at < whole.size();) {
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
      length = length << 8 | static_cast<unsigned char>(whole[at + 5 + i]);
    at += 1 + 4 + 4 + length + 2;
    ends.push_back(at);
  }
  ASSERT_EQ(ends.back(), whole.size());
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    TnefMessage message = ReadTnef(std::string_view(whole).substr(0, size));
    bool end = size == 6 || std::find(ends.begin(), ends.end(), size) != ends.end();
    TnefProblem expected = size < 4 ? TnefProblem::kNotTnef
                           : end    ? TnefProblem::kNone
                                    : TnefProblem::kTruncated;
    EXPECT_EQ(message.problem, expected);
  }
}

// Each property list cut short inside its attribute (the attribute's own
// length and checksum made to fit): the list is told broken, the other
// attributes read whole.
TEST(TnefReader, EveryCutOfAPropertyListIsTold) {
  std::string whole = Fixture("bad/sound.tnef");
  auto number = [&whole](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(whole[at + i]);
    return value;
  };
  int lists = 0;
  for (size_t at = 6; at < whole.size();) {
    uint32_t id = number(at + 1);
    size_t length = number(at + 5);
    size_t next = at + 1 + 4 + 4 + length + 2;
    bool properties = (id & 0xFFFF) == 0x9003 || (id & 0xFFFF) == 0x9005;
    for (size_t cut = 0; properties && cut < length; ++cut) {
      SCOPED_TRACE(std::to_string(at) + " cut to " + std::to_string(cut));
      std::string stream = whole.substr(0, at + 5);
      for (int i = 0; i < 4; ++i) stream += static_cast<char>(cut >> (8 * i));
      std::string data = whole.substr(at + 9, cut);
      unsigned sum = 0;
      for (unsigned char c : data) sum += c;
      stream += data;
      stream += static_cast<char>(sum & 0xFF);
      stream += static_cast<char>(sum >> 8 & 0xFF);
      stream += whole.substr(next);
      TnefMessage message = ReadTnef(stream);
      EXPECT_EQ(message.problem, TnefProblem::kBadProperty);
      EXPECT_EQ(message.attachments.size(), 2u);
    }
    lists += properties;
    at = next;
  }
  EXPECT_EQ(lists, 3);
}

TEST(TnefReader, LimitsBoundTheWork) {
  // Attached messages nested twelve deep, each with a file.
  TnefMessage deep = ReadTnef(Fixture("bad/deep.tnef"));
  EXPECT_EQ(FilesOf(deep).size(), 9u);
  TnefLimits shallow;
  shallow.depth = 2;
  Files three = FilesOf(ReadTnef(Fixture("bad/deep.tnef"), shallow));
  EXPECT_THAT(three,
              ElementsAreArray(Files{{"level1.txt", 7}, {"level2.txt", 7}, {"level3.txt", 7}}));
  const TnefMessage* innermost = &deep;
  for (int depth = 0; depth < 9; ++depth) {
    ASSERT_EQ(innermost->attachments.size(), 2u);
    innermost = innermost->attachments[1].message.get();
    ASSERT_NE(innermost, nullptr);
  }
  EXPECT_EQ(innermost->problem, TnefProblem::kTooDeep);
  EXPECT_TRUE(innermost->attachments.empty());

  // Attachments are counted over all levels.
  TnefLimits few;
  few.attachments = 3;
  TnefMessage counted = ReadTnef(Fixture("bad/deep.tnef"), few);
  EXPECT_EQ(FilesOf(counted).size(), 2u);
  TnefMessage one = ReadTnef(Fixture("bad/sound.tnef"), [] {
    TnefLimits limits;
    limits.attachments = 1;
    return limits;
  }());
  EXPECT_EQ(one.problem, TnefProblem::kTooMany);
  EXPECT_EQ(one.attachments.size(), 1u);

  // RTF that says it is 4 GiB and unpacks 17 bytes for every 2.
  TnefMessage bomb = ReadTnef(Fixture("bad/rtf_bomb.tnef"));
  EXPECT_EQ(bomb.problem, TnefProblem::kNone);
  EXPECT_EQ(bomb.rtf.size(), 8u + 2000 * 8 * 17);
  EXPECT_EQ(bomb.rtf.find_first_not_of("{x"), std::string::npos);
  TnefLimits small;
  small.rtfBytes = 1000;
  TnefMessage cut = ReadTnef(Fixture("bad/rtf_bomb.tnef"), small);
  EXPECT_EQ(cut.problem, TnefProblem::kRtfTooLarge);
  EXPECT_EQ(cut.rtf.size(), 1000u);
  EXPECT_EQ(cut.attachments.size(), 2u);
}

TEST(Lzfu, DecompressesTheDocumentedExamples) {
  struct Case {
    std::string compressed;
    std::string rtf;
  };
  // The examples of MS-OXRTFCP, section 3.
  const Case cases[] = {
      {std::string(
           "\x2d\x00\x00\x00\x2b\x00\x00\x00\x4c\x5a\x46\x75\xf1\xc5\xc7\xa7\x03\x00\x0a\x00"
           "\x72\x63\x70\x67\x31\x32\x35\x42\x32\x0a\xf3\x20\x68\x65\x6c\x09\x00\x20\x62"
           "\x77\x05\xb0\x6c\x64\x7d\x0a\x80\x0f\xa0",
           49),
       "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
      {std::string(
           "\x1a\x00\x00\x00\x1c\x00\x00\x00\x4c\x5a\x46\x75\xe2\xd4\x4b\x51\x41\x00\x04\x20"
           "\x57\x58\x59\x5a\x0d\x6e\x7d\x01\x0e\xb0",
           30),
       "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecompressRtf(c.compressed, 1 << 20, out), LzfuResult::kOk);
    EXPECT_EQ(out, c.rtf);
    // Cut at the limit, and said so.
    EXPECT_EQ(DecompressRtf(c.compressed, 10, out), LzfuResult::kTooLarge);
    EXPECT_EQ(out, c.rtf.substr(0, 10));
    // Its size said two bytes short, which leaves the end mark out: what
    // follows the size given is not read.
    std::string shortSize = c.compressed;
    shortSize[0] = static_cast<char>(shortSize[0] - 2);
    EXPECT_EQ(DecompressRtf(shortSize, 1 << 20, out), LzfuResult::kBroken);
    EXPECT_EQ(out, c.rtf);
    // Cut off before its end mark.
    EXPECT_EQ(DecompressRtf(c.compressed.substr(0, c.compressed.size() - 2), 1 << 20, out),
              LzfuResult::kBroken);
  }
  std::string out;
  EXPECT_EQ(DecompressRtf("short", 100, out), LzfuResult::kBroken);
  // Stored as it is ("MELA"), its size trusted only as far as the bytes go.
  std::string stored = std::string("\x11\x00\x00\x00\x05\x00\x00\x00MELA\0\0\0\0", 16) + "{\\rtf";
  EXPECT_EQ(DecompressRtf(stored, 100, out), LzfuResult::kOk);
  EXPECT_EQ(out, "{\\rtf");
  stored[0] = '\x40';
  EXPECT_EQ(DecompressRtf(stored, 100, out), LzfuResult::kBroken);
  EXPECT_EQ(out, "{\\rtf");
  EXPECT_EQ(DecompressRtf(stored, 3, out), LzfuResult::kTooLarge);
  EXPECT_EQ(out, "{\\r");
}

// The names are the .msg reader's (CodePageCharset); a message without a
// code page has none.
TEST(TnefReader, CodePagesAsIconvNames) {
  const std::pair<uint32_t, const char*> cases[] = {{0, ""}, {50220, "CP932"}, {1252, "CP1252"}};
  for (const auto& [codepage, name] : cases) EXPECT_EQ(CodepageCharset(codepage), name) << codepage;
}

TEST(TnefReader, ProblemsAreToldInWords) {
  EXPECT_EQ(TnefProblemText(TnefProblem::kNone), "");
  for (TnefProblem problem :
       {TnefProblem::kNotTnef, TnefProblem::kTruncated, TnefProblem::kBadProperty,
        TnefProblem::kTooDeep, TnefProblem::kTooMany, TnefProblem::kRtfTooLarge,
        TnefProblem::kBadRtf}) {
    EXPECT_FALSE(TnefProblemText(problem).empty());
  }
  EXPECT_TRUE(IsTnef(Fixture("ytnef/winmail.dat")));
  EXPECT_FALSE(IsTnef("\x78\x9f\x3e"));
  EXPECT_FALSE(IsTnef(Fixture("bad/not_tnef.tnef")));
}

}  // namespace
