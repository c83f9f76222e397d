// SPDX-License-Identifier: MIT
#include "conversion/mbox_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAreArray;

// Checks how an mbox is split into messages by writing the bytes to a temporary file and reading
// them back until Next returns false. Next refills the same FileBytes on each turn, so the bytes
// are copied into a string before the following call. An error from the reader passes through
// Messages to the calling test.
std::vector<std::string> Messages(const std::string& mbox) {
  TempDir dir;
  WriteFile(dir / "inbox", mbox);
  MboxReader reader(dir / "inbox");
  std::vector<std::string> messages;
  for (FileBytes bytes; reader.Next(bytes);) messages.emplace_back(bytes.data.get(), bytes.size);
  return messages;
}

TEST(MboxReader, SplitsAtFromLinesAfterEmptyLines) {
  const std::string big(3 << 20, 'b');  // a message across several reads
  struct Case {
    const char* name;
    std::string mbox;
    std::vector<std::string> messages;
  };
  // The empty line before a separator goes with it: "body\n\nFrom b" ends the first message at
  // "body\n", while the newline ending the file stays in the last message.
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
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Messages(c.mbox), ElementsAreArray(c.messages)) << c.name;
  }
}

TEST(MboxReader, FileNotBeginningWithFromIsNoMbox) {
  try {
    // The later From line follows an empty line, but the first line decides.
    Messages("Subject: one message\n\nFrom a\n");
    FAIL() << "read as an mbox";
  } catch (const InputOpenError& error) {
    EXPECT_EQ(error.reason(), "not an mbox");
  }
}

}  // namespace
