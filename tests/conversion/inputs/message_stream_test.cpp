// SPDX-License-Identifier: MIT
#include "conversion/inputs/message_stream.h"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/inputs/mbox_separator.h"
#include "conversion/run/conversion_error.h"
#include "tests/conversion/inputs/input_options.h"
#include "tests/test_files.h"

namespace {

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

// Asked to, a walk takes a file that begins with an mbox separator line for
// an mbox, whatever its name; a file named on its own, a "From " line without
// a date, a separator below the first line or one longer than a separator
// can be leave the file one mail.
TEST(MessageStream, WalkFindsMboxesByTheirFirstLine) {
  TempDir dir;
  std::filesystem::create_directories(dir / "tree/sub");
  const std::string separator = "From a@example.com Mon Dec  7 09:00:00 2026";
  WriteFile(dir / "tree/box", separator + "\nM1\n\n" + separator + "\nM2\n");
  WriteFile(dir / "tree/sub/crlf", separator + "\r\nM\r\n");
  WriteFile(dir / "tree/from", "From here on\nM\n");
  WriteFile(dir / "tree/later", "M\n" + separator + "\n");
  // Separators as long as a separator may be, and one byte longer.
  const std::string date = " Mon Dec  7 09:00:00 2026";
  auto longest = [&](size_t size) {
    return "From " + std::string(size - 5 - date.size(), 'x') + date + "\nM\n";
  };
  WriteFile(dir / "tree/edge", longest(kMaxSeparatorLine));
  WriteFile(dir / "tree/long", longest(kMaxSeparatorLine + 1));
  WriteFile(dir / "named", separator + "\nM\n");
  InputOptions options = Options(true);
  options.mboxByFirstLine = true;
  auto names = [&](const InputOptions& options) {
    Announced progress;
    MessageStream stream(Paths(dir, {"tree", "named"}), options);
    std::vector<std::string> got;
    for (const std::string& message : Read(dir, stream, progress)) {
      got.push_back(message.substr(0, message.find('=')));
    }
    return got;
  };
  EXPECT_THAT(names(options), ElementsAre("tree/box:1", "tree/box:2", "tree/edge:1", "tree/from",
                                          "tree/later", "tree/long", "tree/sub/crlf:1", "named"));
  EXPECT_THAT(names(Options(true)), ElementsAre("tree/box", "tree/edge", "tree/from", "tree/later",
                                                "tree/long", "tree/sub/crlf", "named"))
      << "not asked to, every file is a mail";
}

// The output named as an input is refused, unless the caller reads it as any
// other input; inside a folder walked it is left out either way.
TEST(MessageStream, OutputNamedIsReadOnlyWhenAllowed) {
  TempDir dir;
  std::filesystem::create_directories(dir / "tree");
  WriteFile(dir / "tree/out", "O");
  WriteFile(dir / "tree/a", "A");
  struct stat st;
  ASSERT_EQ(stat((dir / "tree/out").c_str(), &st), 0);
  InputOptions options = Options(true);
  options.output = FileId{st.st_dev, st.st_ino};
  options.outputPath = dir / "tree/out";
  Announced progress;
  MessageStream refused(Paths(dir, {"tree/out"}), options);
  Message message;
  EXPECT_THROW(refused.Next(message, progress), ConversionError);
  options.outputMayBeNamed = true;
  MessageStream read(Paths(dir, {"tree/out", "tree"}), options);
  EXPECT_THAT(Read(dir, read, progress), ElementsAre("tree/out=O", "tree/a=A"));
}

}  // namespace
