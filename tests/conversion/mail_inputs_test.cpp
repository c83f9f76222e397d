// SPDX-License-Identifier: MIT
#include "conversion/mail_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;

// The paths of the folder's inputs, relative to dir, with "(mbox)" after an
// mbox.
std::vector<std::string> Listed(const TempDir& dir, const std::string& folder,
                                InputOptions options) {
  std::vector<std::string> names;
  for (const MailInput& input : ListFolder(dir / folder, options)) {
    names.push_back(input.path.substr(dir.path().size() + 1) + (input.mbox ? " (mbox)" : ""));
  }
  return names;
}

void MakeFiles(const TempDir& dir, std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    std::filesystem::create_directories(std::filesystem::path(dir / path).parent_path());
    WriteFile(dir / path, "Subject: x\n");
  }
}

TEST(ListFolder, MaildirGivesNewThenCurByNameWithoutTmpOrDotFiles) {
  TempDir dir;
  MakeFiles(dir, {"md/new/1700000002.b", "md/new/1700000001.a", "md/new/.hidden",
                  "md/cur/1600000000.c:2,S", "md/tmp/1800000000.d"});
  EXPECT_THAT(Listed(dir, "md", {}),
              ElementsAre("md/new/1700000001.a", "md/new/1700000002.b", "md/cur/1600000000.c:2,S"));
  // A maildir with only cur/ is one as well.
  MakeFiles(dir, {"only-cur/cur/x"});
  EXPECT_THAT(Listed(dir, "only-cur", {}), ElementsAre("only-cur/cur/x"));
}

TEST(ListFolder, RecursiveFolderInByteOrderOfPathsWithMaildirsBelow) {
  TempDir dir;
  MakeFiles(dir, {"mh/2", "mh/10", "mh/a.b", "mh/a/z", "mh/.mh_sequences", "mh/box/new/m1",
                  "mh/box/tmp/t"});
  ASSERT_EQ(mkfifo((dir / "mh/fifo").c_str(), 0600), 0);
  // A link to a file is a file; a linked folder is not entered.
  ASSERT_EQ(symlink("2", (dir / "mh/two").c_str()), 0);
  ASSERT_EQ(symlink("a", (dir / "mh/b").c_str()), 0);
  EXPECT_THAT(Listed(dir, "mh", {.recursive = true}),
              ElementsAre("mh/10", "mh/2", "mh/a.b", "mh/a/z", "mh/box/new/m1", "mh/two"));
  EXPECT_THAT(Listed(dir, "mh", {.recursive = true, .mbox = true}),
              ElementsAre("mh/10 (mbox)", "mh/2 (mbox)", "mh/a.b (mbox)", "mh/a/z (mbox)",
                          "mh/box/new/m1", "mh/two (mbox)"));
}

TEST(ListFolder, FolderWithoutRecursiveIsNoMail) {
  TempDir dir;
  MakeFiles(dir, {"plain/a"});
  try {
    ListFolder(dir / "plain", {});
    FAIL() << "listed";
  } catch (const InputOpenError& error) {
    EXPECT_EQ(error.path(), dir / "plain");
    EXPECT_EQ(error.reason(), ErrnoReason(EISDIR));
  }
}

TEST(ListFolder, UnreadableFolderIsAnInputError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  MakeFiles(dir, {"top/closed/a"});
  chmod((dir / "top/closed").c_str(), 0);
  EXPECT_THROW(ListFolder(dir / "top", {.recursive = true}), InputOpenError);
}

}  // namespace
