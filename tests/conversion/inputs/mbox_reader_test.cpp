// SPDX-License-Identifier: MIT
#include "conversion/inputs/mbox_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/inputs/mbox_separator.h"
#include "conversion/run/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAreArray;

// The messages of an mbox; found: as if met while walking a folder.
std::vector<std::string> Messages(const std::string& mbox, bool found = false) {
  TempDir dir;
  WriteFile(dir / "inbox", mbox);
  MboxReader reader(dir / "inbox", found);
  std::vector<std::string> messages;
  for (FileBytes bytes; reader.Next(bytes);) {
    // Even an empty message has bytes of its own: no null pointer to pass on.
    EXPECT_NE(bytes.data, nullptr);
    // Built from pointer and size, so a NUL byte does not cut the message short, and copied before
    // the next call of Next gets the same bytes object.
    messages.emplace_back(bytes.data.get(), bytes.size);
  }
  return messages;
}

// The first line of an mbox sets how it is split: after a dated line like this one only dated
// lines separate, while after a bare "From a" a From line following an empty line is enough.
const std::string kSeparator = "From a@example.org Mon Dec  7 09:00:00 2026\n";

TEST(MboxReader, SplitsAtFromLinesAfterEmptyLines) {
  const std::string big(3 << 20, 'b');  // a message across several reads
  struct Case {
    const char* name;
    std::string mbox;
    std::vector<std::string> messages;
  };
  // The empty line before a separator belongs to the separator, so "body\n\nFrom b" leaves
  // "body\n", and the last message loses one such line too. Unquoting needs "From " right after
  // the last >: ">>From y" becomes ">From y", but ">Fromage" and "> From z" stay.
  const Case cases[] = {
      {"empty file", "", {}},
      {"two messages",
       "From a\nS: 1\n\nbody\n\nFrom b\nS: 2\n\nlast\n",
       {"S: 1\n\nbody\n", "S: 2\n\nlast\n"}},
      {"no newline at the end", "From a\nS: 1\n\nno end", {"S: 1\n\nno end"}},
      {"From inside a paragraph is body",
       "From a\nS: 1\n\nline\nFrom here\n",
       {"S: 1\n\nline\nFrom here\n"}},
      {"quoted From loses one >",
       "From a\n\n>From x\n>>From y\n>Fromage\n> From z\n",
       {"\nFrom x\n>From y\n>Fromage\n> From z\n"}},
      {"CR LF", "From a\r\nS: 1\r\n\r\nFrom b\r\nS: 2\r\n", {"S: 1\r\n", "S: 2\r\n"}},
      {"empty message", "From a\n\nFrom b\nS: 2\n", {"", "S: 2\n"}},
      {"separator only", "From a", {""}},
      {"large message", "From a\n" + big + "\n\nFrom b\nx\n", {big + "\n", "x\n"}},
      {"last message loses its last empty line", "From a\nS: 1\n\nbody\n\n", {"S: 1\n\nbody\n"}},
      {"last message loses its last empty line, CR LF",
       "From a\r\nS: 1\r\n\r\nbody\r\n\r\n",
       {"S: 1\r\n\r\nbody\r\n"}},
      {"careful separators: a body line From after an empty line stays",
       kSeparator + "S: 1\n\nFrom here on we meet.\n\n" + kSeparator + "S: 2\n",
       {"S: 1\n\nFrom here on we meet.\n", "S: 2\n"}},
      {"Thunderbird's separators",
       "From - Mon Dec  7 09:00:00 2026\nX-Mozilla-Status: 0001\n\nFrom me\n\n"
       "From - Tue Dec  8 10:00:00 2026\nS: 2\n",
       {"X-Mozilla-Status: 0001\n\nFrom me\n", "S: 2\n"}},
      {"Gmail Takeout: CR LF, zone before the year",
       "From 1234567890123456789@xxx Mon Dec 07 09:00:00 +0000 2026\r\nS: 1\r\n\r\n"
       "From the team\r\n\r\nFrom 1234567890123456790@xxx Tue Dec 08 09:00:00 +0000 2026\r\n"
       "S: 2\r\n",
       {"S: 1\r\n\r\nFrom the team\r\n", "S: 2\r\n"}},
      {"careful empty message", kSeparator + "\n" + kSeparator + "S: 2\n", {"", "S: 2\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Messages(c.mbox), ElementsAreArray(c.messages)) << c.name;
  }
}

// A separator across the end of one read and the start of the next is found
// wherever the read ends in it.
TEST(MboxReader, SeparatorAcrossTwoReads) {
  // The separator meets the edge of a read only while this equals the size the reader reads at a
  // time; with another size the test could pass without trying the edge.
  const size_t kRead = 1 << 20;
  const std::string separator = "\n\nFrom b\n";
  // split counts the separator's bytes that fall before the edge, from none to all 9.
  for (size_t split = 0; split <= separator.size(); ++split) {
    // "From a\n" takes 7 bytes, so first is kRead - split long. With split 3 it has 1048573 bytes,
    // "\n\nF" fills the read and "rom b\n" starts the next.
    std::string first = "From a\n" + std::string(kRead - 7 - split, 'x');
    std::vector<std::string> messages = Messages(first + separator + "y\n");
    // An assertion that ends the test, since the lines below index both messages.
    ASSERT_EQ(messages.size(), 2u) << split;
    // substr(7) drops the "From a\n" line; the newline added is the separator's first, which ends
    // the line of x, while its second is the empty line that is dropped.
    EXPECT_EQ(messages[0], first.substr(7) + "\n") << split;
    EXPECT_EQ(messages[1], "y\n") << split;
  }
}

// Met while walking a folder, a file that does not begin with a careful
// separator is no mbox and gives nothing; named by the user, it is an error.
TEST(MboxReader, FoundFilesThatAreNoMboxGiveNothing) {
  // "From here on" would open an mbox named by the user, but it has no date, so a found file needs
  // more than the word From.
  for (const std::string text : {"", "Subject: one message\n", "From here on\n\n", "\x00\x01"}) {
    EXPECT_TRUE(Messages(text, true).empty()) << text;
  }
  EXPECT_EQ(Messages(kSeparator + "S: 1\n", true), std::vector<std::string>{"S: 1\n"});
}

TEST(MboxSeparator, CarefulReadersSeparators) {
  // The sender may hold quoted spaces but not be empty, and the time may lack seconds but not the
  // hour's leading zero. A zone may stand before or after the four-digit year: as letters, five
  // pass (EESTX) and six do not (EESTXY); as a number, -0500 passes and +09 does not. A closing CR
  // is allowed, other text after the date is not.
  const std::pair<const char*, bool> cases[] = {
      {"From a@example.org Mon Dec  7 09:00:00 2026", true},
      {"From - Mon Dec  7 09:00:00 2026", true},
      {"From MAILER-DAEMON Fri Jul  8 12:08:34 2011\r", true},
      {"From a@b Mon Dec 07 09:00 2026", true},
      {"From a@b Mon Dec  7 09:00:00 JST 2026", true},
      {"From a@b Mon Dec  7 09:00:00 2026 +0900", true},
      {"From a@b Mon Dec  7 09:00:00 -0500 2026", true},
      {"From a@b Mon Dec  7 09:00:00 EESTX 2026", true},
      {"From a@b Mon Dec  7 09:00:00 EESTXY 2026", false},
      {"From 1234567890123456789@xxx Mon Dec 07 09:00:00 +0000 2026", true},
      {"From \"a b\"@c Mon Dec  7 09:00:00 2026", true},
      {"From here on we meet.", false},
      {"From a@b Mon Dec  7 09:00:00", false},
      {"From a@b Mon Dec  7 09:00:00 2026 and more", false},
      {"From a@b Mon Dek  7 09:00:00 2026", false},
      {"From a@b Mon Dec  7 9:00:00 2026", false},
      {"From a@b Mon Dec  7 09x00:00 2026", false},
      {"From a@b Mon Dec  7 09:0a 2026", false},
      {"From a@b Mon Dec 123 09:00:00 2026", false},
      {"From  Mon Dec  7 09:00:00 2026", false},
      {"From: a@b Mon Dec  7 09:00:00 2026", false},
      {"From a@b Mon Dec  7 09:00:00 26", false},
      {"From a@b Mon Dec  7 09:00:00 +09 2026", false},
  };
  for (const auto& [line, separator] : cases) EXPECT_EQ(IsMboxSeparator(line), separator) << line;
}

TEST(MboxReader, FileNotBeginningWithFromIsNoMbox) {
  try {
    // found is left false, so the reader must throw rather than give nothing. The later "From a"
    // follows an empty line, yet does not help, as the file's first line decides.
    Messages("Subject: one message\n\nFrom a\n");
    FAIL() << "read as an mbox";
  } catch (const InputOpenError& error) {
    EXPECT_EQ(error.reason(), "not an mbox");
  }
}

}  // namespace
