// SPDX-License-Identifier: MIT
#include "conversion/inputs/mail_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run/conversion_error.h"
#include "tests/conversion/inputs/input_options.h"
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
  EXPECT_THAT(Listed(dir, "mh", Options(true)),
              ElementsAre("mh/2", "mh/10", "mh/a.b", "mh/a/z", "mh/box/new/m1"));
  EXPECT_THAT(Listed(dir, "mh", Options(true, true)),
              ElementsAre("mh/2 (mbox)", "mh/10 (mbox)", "mh/a.b (mbox)", "mh/a/z (mbox)",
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
  EXPECT_THAT(Listed(dir, "t", Options(true)), ElementsAre("t/mail"));
  EXPECT_THAT(Listed(dir, "md", {}), ElementsAre("md/cur/own"));
  ASSERT_EQ(symlink("md", (dir / "named").c_str()), 0);
  EXPECT_THAT(Listed(dir, "named", {}), ElementsAre("named/cur/own"));
}

// A folder with only tmp/ is no maildir: mails still being delivered there
// are never read.
TEST(ListFolder, TmpAloneIsNoMaildirAndNeverRead) {
  TempDir dir;
  MakeFiles(dir, {"t/delivering/tmp/1.x", "t/mail", "t/emptied/tmp/2.x",
                  "t/emptied/dovecot-uidlist", "t/emptied/maildirfolder"});
  EXPECT_THAT(Listed(dir, "t", Options(true)), ElementsAre("t/mail"));
  EXPECT_THROW(ListFolder(dir / "t/delivering", {}), InputOpenError);
}

// Dovecot's and Courier's Maildir++: the inbox at the root, each other
// folder a dot-folder beside it; control and index files are no mails.
TEST(ListFolder, MaildirPlusPlusGivesEveryFolderWithRecursive) {
  TempDir dir;
  MakeFiles(
      dir,
      {"Maildir/cur/1700000000.M1P1.host,S=12:2,S", "Maildir/new/1700000100.M2P2.host",
       "Maildir/tmp/1700000200.M3P3.host", "Maildir/dovecot-uidlist", "Maildir/dovecot-uidvalidity",
       "Maildir/dovecot.index.log", "Maildir/subscriptions", "Maildir/maildirsize",
       "Maildir/courierimapuiddb", "Maildir/courierimapkeywords/:list",
       "Maildir/.Sent/maildirfolder", "Maildir/.Sent/dovecot-uidlist",
       "Maildir/.Sent/cur/1700000300.M4P4.host:2,S", "Maildir/.Sent/tmp/1700000400.M5P5.host",
       "Maildir/.Archive.2024/cur/1600000000.a:2,S", "Maildir/.Archive.2024.Q1/new/1600000001.b",
       "Maildir/.Drafts/cur/.keep", "Maildir/.notes/plain", "Maildir/.Sent/cur/.hidden"});
  EXPECT_THAT(
      Listed(dir, "Maildir", Options(true)),
      ElementsAre("Maildir/new/1700000100.M2P2.host", "Maildir/cur/1700000000.M1P1.host,S=12:2,S",
                  "Maildir/.Archive.2024/cur/1600000000.a:2,S",
                  "Maildir/.Archive.2024.Q1/new/1600000001.b",
                  "Maildir/.Sent/cur/1700000300.M4P4.host:2,S"));
  // Without -r, the root maildir alone.
  EXPECT_THAT(
      Listed(dir, "Maildir", Options(false)),
      ElementsAre("Maildir/new/1700000100.M2P2.host", "Maildir/cur/1700000000.M1P1.host,S=12:2,S"));
}

// Maildirs kept inside maildirs, and KMail's tree: a maildir's subfolders in
// ".NAME.directory" beside it. Every maildir once, in byte order of paths.
TEST(ListFolder, NestedMaildirsAndKmailTrees) {
  TempDir dir;
  MakeFiles(dir, {"md/cur/a", "md/sub/cur/b", "md/sub/deeper/new/c", "md/sub/tmp/t"});
  EXPECT_THAT(Listed(dir, "md", Options(true)),
              ElementsAre("md/cur/a", "md/sub/cur/b", "md/sub/deeper/new/c"));
  MakeFiles(dir, {"local-mail/inbox/cur/1", "local-mail/inbox/tmp/2", "local-mail/.inbox.index",
                  "local-mail/.inbox.directory/work/new/3",
                  "local-mail/.inbox.directory/.work.directory/2024/cur/4",
                  "local-mail/.inbox.directory/.work.index", "local-mail/sent-mail/cur/5"});
  EXPECT_THAT(Listed(dir, "local-mail", Options(true)),
              ElementsAre("local-mail/.inbox.directory/.work.directory/2024/cur/4",
                          "local-mail/.inbox.directory/work/new/3", "local-mail/inbox/cur/1",
                          "local-mail/sent-mail/cur/5"));
}

// Thunderbird's folders: an mbox without extension beside its .msf index,
// subfolders in NAME.sbd/, settings and filter files beside them.
TEST(ListFolder, ThunderbirdFolderGivesItsMboxes) {
  TempDir dir;
  MakeFiles(dir, {"Local Folders/Inbox", "Local Folders/Inbox.msf", "Local Folders/Sent",
                  "Local Folders/Sent.msf", "Local Folders/msgFilterRules.dat",
                  "Local Folders/popstate.dat", "Local Folders/folderCache.json",
                  "Local Folders/filterlog.html", "Local Folders/Archives",
                  "Local Folders/Archives.msf", "Local Folders/Archives.sbd/2024",
                  "Local Folders/Archives.sbd/2024.msf", "Local Folders/notes.txt"});
  EXPECT_THAT(Listed(dir, "Local Folders", Options(true, true)),
              ElementsAre("Local Folders/Archives (mbox)", "Local Folders/Archives.sbd/2024 (mbox)",
                          "Local Folders/Inbox (mbox)", "Local Folders/Sent (mbox)",
                          "Local Folders/notes.txt (mbox)"));
}

// MH folders (nmh, Claws Mail, Sylpheed): numbered files in numeric order,
// first in their folder; the programs' dot-files are no mails.
TEST(ListFolder, MhFoldersInNumericOrder) {
  TempDir dir;
  MakeFiles(dir, {"Mail/inbox/1", "Mail/inbox/10", "Mail/inbox/2", "Mail/inbox/010x",
                  "Mail/inbox/.mh_sequences", "Mail/inbox/.claws_cache", "Mail/inbox/.claws_mark",
                  "Mail/inbox/sub/3", "Mail/inbox/,4"});
  EXPECT_THAT(Listed(dir, "Mail", Options(true)),
              ElementsAre("Mail/inbox/1", "Mail/inbox/2", "Mail/inbox/10", "Mail/inbox/,4",
                          "Mail/inbox/010x", "Mail/inbox/sub/3"));
}

// An earlier output inside the tree is never read as a mail of the next run.
TEST(ListFolder, OutputInsideTheTreeIsSkipped) {
  TempDir dir;
  MakeFiles(dir, {"t/a", "t/out.ren", "t/z", "md/cur/out.ren", "md/cur/m"});
  struct Case {
    const char* output;
    std::vector<std::string> tree;
    std::vector<std::string> maildir;
  };
  const Case cases[] = {
      {"t/out.ren", {"t/a", "t/z"}, {"md/cur/m", "md/cur/out.ren"}},
      {"md/cur/out.ren", {"t/a", "t/out.ren", "t/z"}, {"md/cur/m"}},
  };
  for (const Case& c : cases) {
    struct stat st;
    ASSERT_EQ(stat((dir / c.output).c_str(), &st), 0);
    InputOptions options = Options(true);
    options.output = FileId{st.st_dev, st.st_ino};
    EXPECT_EQ(Listed(dir, "t", options), c.tree) << c.output;
    EXPECT_EQ(Listed(dir, "md", options), c.maildir) << c.output;
  }
}

// A listing asked to stop ends at once.
TEST(ListFolder, StoppedListingEndsAtOnce) {
  TempDir dir;
  MakeFiles(dir, {"t/a", "t/b/c", "md/cur/m"});
  std::atomic<bool> stop{true};
  EXPECT_TRUE(ListFolder(dir / "t", Options(true), &stop).empty());
  EXPECT_TRUE(ListFolder(dir / "md", Options(false), &stop).empty());
}

TEST(ListFolder, FolderWithoutRecursiveIsNoMail) {
  TempDir dir;
  MakeFiles(dir, {"plain/a"});
  try {
    ListFolder(dir / "plain", {});
    FAIL() << "listed";
  } catch (const InputOpenError& error) {
    EXPECT_EQ(error.path(), dir / "plain");
    EXPECT_EQ(error.reason(), "a folder that is no maildir (-r reads every file below it)");
  }
}

TEST(ListFolder, UnreadableFolderIsAnInputError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  MakeFiles(dir, {"top/closed/a"});
  chmod((dir / "top/closed").c_str(), 0);
  EXPECT_THROW(ListFolder(dir / "top", Options(true)), InputOpenError);
}

}  // namespace
