// SPDX-License-Identifier: MIT
#include "conversion/message_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;

struct Announced : MailProgress {
  void BeforeMail(size_t index, size_t count) override {
    log.push_back(std::to_string(index) + "/" + std::to_string(count));
  }
  std::vector<std::string> log;
};

// Names and texts of the messages, or the path and reason of the error that
// ended them.
std::vector<std::string> Read(MessageStream& stream, Announced& progress) {
  std::vector<std::string> got;
  Message message;
  try {
    while (stream.Next(message, progress)) {
      got.push_back(message.name.substr(message.name.rfind('/') + 1) + "=" +
                    std::string(message.bytes.data.get(), message.bytes.size));
    }
  } catch (const InputOpenError& error) {
    got.push_back("error " + error.path().substr(error.path().rfind('/') + 1));
  }
  return got;
}

// Read ahead on a second thread or not, the caller sees the same messages,
// announcements and first error.
TEST(MessageStream, ReadAheadChangesNothingTheCallerSees) {
  TempDir dir;
  WriteFile(dir / "a", "A");
  WriteFile(dir / "big", std::string(20 << 20, 'b'));
  WriteFile(dir / "box", "From x\nM1\n\nFrom y\nM2\n");
  WriteFile(dir / "c", "C");
  const std::vector<MailInput> good = {
      {dir / "a", false}, {dir / "box", true}, {dir / "big", false}, {dir / "c", false}};
  const std::vector<MailInput> bad = {
      {dir / "a", false}, {dir / "missing", false}, {dir / "gone", false}, {dir / "c", false}};
  for (const auto& inputs : {good, bad}) {
    Announced plain, ahead;
    MessageStream once(inputs);
    MessageStream twice(inputs, true);
    std::vector<std::string> expected = Read(once, plain);
    EXPECT_EQ(Read(twice, ahead), expected);
    EXPECT_EQ(ahead.log, plain.log);
  }
  Announced progress;
  MessageStream stream(bad, true);
  EXPECT_THAT(Read(stream, progress), ElementsAre("a=A", "error missing"));
  EXPECT_THAT(progress.log, ElementsAre("0/4", "1/4"));
}

// A stream dropped half way stops its reader.
TEST(MessageStream, DroppedWhileReadingAhead) {
  TempDir dir;
  std::vector<MailInput> inputs;
  for (int i = 0; i < 200; ++i) {
    WriteFile(dir / std::to_string(i), std::string(1 << 16, 'x'));
    inputs.push_back({dir / std::to_string(i), false});
  }
  Announced progress;
  Message message;
  MessageStream stream(inputs, true);
  ASSERT_TRUE(stream.Next(message, progress));
}

}  // namespace
