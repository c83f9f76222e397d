// SPDX-License-Identifier: MIT
#include "conversion/inputs/message_stream.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run/conversion_error.h"
#include "tests/test_files.h"

namespace {

InputOptions Options(bool recursive, bool mbox = false) {
  InputOptions options;
  options.recursive = recursive;
  options.mbox = mbox;
  return options;
}

using ::testing::ElementsAre;

struct Announced : MailProgress {
  void BeforeMail(size_t index, size_t count) override {
    log.push_back(std::to_string(index) + "/" + std::to_string(count));
  }
  std::vector<std::string> log;
};

// Names (relative to dir) and texts of the messages, or the path and reason
// of the error that ended them.
std::vector<std::string> Read(const TempDir& dir, MessageStream& stream, Announced& progress) {
  std::vector<std::string> got;
  Message message;
  try {
    while (stream.Next(message, progress)) {
      got.push_back(message.name.substr(dir.path().size() + 1) + "=" +
                    std::string(message.bytes.data.get(), message.bytes.size));
    }
  } catch (const InputOpenError& error) {
    got.push_back("error " + error.path().substr(dir.path().size() + 1) + ": " + error.reason());
  }
  return got;
}

std::vector<std::string> Paths(const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(dir / name);
  return paths;
}

// Files in the caller's thread or read ahead, the caller sees the same
// messages, announcements and first error: large files, which wait for room
// ahead, included.
TEST(MessageStream, ReadAheadChangesNothingTheCallerSees) {
  TempDir dir;
  WriteFile(dir / "a", "A");
  WriteFile(dir / "c", "C");
  std::vector<std::string> good = {"a"};
  for (int i = 0; i < 6; ++i) {
    std::string name = "big" + std::to_string(i);
    WriteFile(dir / name, std::string(3 << 20, static_cast<char>('0' + i)));
    good.push_back(name);
  }
  good.push_back("c");
  const std::vector<std::string> bad = {"a", "missing", "gone", "c"};
  for (const auto& names : {good, bad}) {
    std::vector<MailInput> files;
    for (const std::string& path : Paths(dir, names)) files.push_back({path, false});
    Announced plain, ahead;
    MessageStream once(files);
    MessageStream twice(Paths(dir, names), {});
    std::vector<std::string> expected = Read(dir, once, plain);
    EXPECT_EQ(Read(dir, twice, ahead), expected);
    EXPECT_EQ(ahead.log, plain.log);
  }
  Announced progress;
  MessageStream stream(Paths(dir, bad), {});
  EXPECT_THAT(Read(dir, stream, progress),
              ElementsAre("a=A", "error missing: No such file or directory"));
  EXPECT_THAT(progress.log, ElementsAre("0/4", "1/4"));
}

// A folder is listed when its turn comes, its inputs taking its place in the
// order and in the count; one that is no maildir (without recursion) is an
// input that cannot be read, in its turn. With mboxes, every file is one.
TEST(MessageStream, FoldersListedInTheirTurn) {
  TempDir dir;
  WriteFile(dir / "a", "A");
  std::filesystem::create_directories(dir / "md/new");
  std::filesystem::create_directories(dir / "md/cur");
  WriteFile(dir / "md/new/1", "N");
  WriteFile(dir / "md/cur/2", "C");
  std::filesystem::create_directories(dir / "plain");
  WriteFile(dir / "box", "From x\nM1\n\nFrom y\nM2\n");

  Announced progress;
  MessageStream stream(Paths(dir, {"a", "md", "a", "plain", "a"}), {});
  EXPECT_THAT(
      Read(dir, stream, progress),
      ElementsAre("a=A", "md/new/1=N", "md/cur/2=C", "a=A",
                  "error plain: a folder that is no maildir (-r reads every file below it)"));
  // Until the readers reach the maildir, it may count as one input.
  ASSERT_EQ(progress.log.size(), 5u);
  EXPECT_THAT(std::vector(progress.log.begin() + 1, progress.log.end()),
              ElementsAre("1/6", "2/6", "3/6", "4/6"));

  Announced boxes;
  MessageStream mboxes(Paths(dir, {"box", "md", "box"}), Options(false, true));
  EXPECT_THAT(Read(dir, mboxes, boxes), ElementsAre("box:1=M1\n", "box:2=M2\n", "md/new/1=N",
                                                    "md/cur/2=C", "box:1=M1\n", "box:2=M2\n"));
}

// Mails larger than what may be held ahead are read one at a time, each
// once it is next, after a folder's messages and around an empty maildir.
TEST(MessageStream, LargeMailsWaitTheirTurn) {
  TempDir dir;
  std::filesystem::create_directories(dir / "md/cur");
  WriteFile(dir / "md/cur/1", "M");
  std::filesystem::create_directories(dir / "empty/new");
  std::vector<std::string> names = {"md"};
  std::vector<std::string> expected = {"md/cur/1=M"};
  for (int i = 0; i < 4; ++i) {
    std::string name = "big" + std::to_string(i);
    std::string text(9 << 20, static_cast<char>('0' + i));
    WriteFile(dir / name, text);
    names.insert(names.end(), {name, "empty"});
    expected.push_back(name + "=" + text);
  }
  Announced progress;
  MessageStream stream(Paths(dir, names), {});
  EXPECT_EQ(Read(dir, stream, progress), expected);
  EXPECT_EQ(stream.InputsDone(), 5u);
}

// A stream dropped half way stops its reader.
TEST(MessageStream, DroppedWhileReadingAhead) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    WriteFile(dir / std::to_string(i), std::string(1 << 16, 'x'));
    names.push_back(std::to_string(i));
  }
  Announced progress;
  Message message;
  MessageStream stream(Paths(dir, names), {});
  ASSERT_TRUE(stream.Next(message, progress));
}

}  // namespace
