// SPDX-License-Identifier: MIT
#include "conversion/mail_inputs.h"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;

// The paths of the inputs, relative to dir, with "(mbox)" after an mbox.
std::vector<std::string> Listed(const TempDir& dir, const std::vector<std::string>& args,
                                InputOptions options) {
  std::vector<std::string> full;
  for (const std::string& arg : args) full.push_back(dir / arg);
  std::vector<std::string> names;
  for (const MailInput& input : ListMailInputs(full, options)) {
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

TEST(ListMailInputs, MaildirGivesNewThenCurByNameWithoutTmpOrDotFiles) {
  TempDir dir;
  MakeFiles(dir, {"md/new/1700000002.b", "md/new/1700000001.a", "md/new/.hidden",
                  "md/cur/1600000000.c:2,S", "md/tmp/1800000000.d"});
  EXPECT_THAT(Listed(dir, {"md"}, {}),
              ElementsAre("md/new/1700000001.a", "md/new/1700000002.b", "md/cur/1600000000.c:2,S"));
  // A maildir with only cur/ is one as well.
  MakeFiles(dir, {"only-cur/cur/x"});
  EXPECT_THAT(Listed(dir, {"only-cur"}, {}), ElementsAre("only-cur/cur/x"));
}

TEST(ListMailInputs, RecursiveFolderInByteOrderOfPathsWithMaildirsBelow) {
  TempDir dir;
  MakeFiles(dir, {"mh/2", "mh/10", "mh/a.b", "mh/a/z", "mh/.mh_sequences", "mh/box/new/m1",
                  "mh/box/tmp/t"});
  ASSERT_EQ(mkfifo((dir / "mh/fifo").c_str(), 0600), 0);
  EXPECT_THAT(Listed(dir, {"mh"}, {.recursive = true}),
              ElementsAre("mh/10", "mh/2", "mh/a.b", "mh/a/z", "mh/box/new/m1"));
  EXPECT_THAT(Listed(dir, {"mh", "mh/2"}, {.recursive = true, .mbox = true}),
              ElementsAre("mh/10 (mbox)", "mh/2 (mbox)", "mh/a.b (mbox)", "mh/a/z (mbox)",
                          "mh/box/new/m1", "mh/2 (mbox)"));
}

TEST(ListMailInputs, FolderWithoutRecursiveStaysToFailAsInput) {
  TempDir dir;
  MakeFiles(dir, {"plain/a"});
  EXPECT_THAT(Listed(dir, {"plain", "missing"}, {}), ElementsAre("plain", "missing"));
}

TEST(ListMailInputs, UnreadableFolderIsAnInputError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  MakeFiles(dir, {"top/closed/a"});
  chmod((dir / "top/closed").c_str(), 0);
  EXPECT_THROW(ListMailInputs({dir / "top"}, {.recursive = true}), InputOpenError);
}

}  // namespace
