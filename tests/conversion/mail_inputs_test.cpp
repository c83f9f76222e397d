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
  EXPECT_THAT(Listed(dir, "mh", {.recursive = true}),
              ElementsAre("mh/10", "mh/2", "mh/a.b", "mh/a/z", "mh/box/new/m1"));
  EXPECT_THAT(Listed(dir, "mh", {.recursive = true, .mbox = true}),
              ElementsAre("mh/10 (mbox)", "mh/2 (mbox)", "mh/a.b (mbox)", "mh/a/z (mbox)",
                          "mh/box/new/m1"));
}

// Links met inside the tree are never followed, to files or folders, a
// maildir's cur/ and new/ and the files in them alike: a tree another user
// can write leads nowhere else. A link named by the caller is followed.
TEST(ListFolder, LinksInsideTheTreeAreNotFollowed) {
  TempDir dir;
  MakeFiles(dir, {"outside/secret", "outside/cur/hidden", "t/mail", "md/cur/own"});
  std::filesystem::create_directories(dir / "t/md");
  std::filesystem::create_directories(dir / "t/half");
  const std::pair<const char*, std::string> links[] = {
      {"t/file-link", dir / "outside/secret"},
      {"t/folder-link", dir / "outside"},
      {"t/md/new", dir / "outside"},
      {"t/half/cur", dir / "outside/cur"},
      {"md/new", dir / "outside"},
      {"md/cur/linked", dir / "outside/secret"},
      {"t/up", ".."},
  };
  for (const auto& [from, to] : links) {
    ASSERT_EQ(symlink(to.c_str(), (dir / from).c_str()), 0) << from;
  }
  EXPECT_THAT(Listed(dir, "t", {.recursive = true}), ElementsAre("t/mail"));
  EXPECT_THAT(Listed(dir, "md", {}), ElementsAre("md/cur/own"));
  ASSERT_EQ(symlink("md", (dir / "named").c_str()), 0);
  EXPECT_THAT(Listed(dir, "named", {}), ElementsAre("named/cur/own"));
}

// A folder with only tmp/ is no maildir: mails still being delivered there
// are never read.
TEST(ListFolder, TmpAloneIsNoMaildirAndNeverRead) {
  TempDir dir;
  MakeFiles(dir, {"t/delivering/tmp/1.x", "t/mail"});
  EXPECT_THAT(Listed(dir, "t", {.recursive = true}), ElementsAre("t/mail"));
  EXPECT_THROW(ListFolder(dir / "t/delivering", {}), InputOpenError);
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
