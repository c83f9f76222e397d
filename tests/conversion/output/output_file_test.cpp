// SPDX-License-Identifier: MIT
#include "conversion/output/output_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;

// Checks that output reaches its path whole on Commit, and that a refused or abandoned write
// leaves the old file and the folder's listing as they were. The tests build real files, links and
// modes in a temporary folder, run OutputFile on them and read the results back from disk.
// Successful cases mostly go through WriteAndCommit, and paths that must be refused go through
// ExpectCannotCreate. Umask, resource limit and signal handler belong to the whole process, so the
// tests that change them put them back.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

void WriteAndCommit(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

TEST(OutputFile, NewFileGetsUmaskMode) {
  TempDir dir;
  // With umask 027 a file asked for as 0666 comes out as 0640. The old mask is restored before the
  // checks so that a failure can't leak it into later tests.
  mode_t old = umask(027);
  WriteAndCommit(dir / "new.ren", "abc");
  umask(old);
  EXPECT_EQ(ReadFile(dir / "new.ren"), "abc");
  EXPECT_EQ(ModeOf(dir / "new.ren"), 0640u);
  EXPECT_THAT(dir.Names(), ElementsAre("new.ren"));
}

TEST(OutputFile, ReplacedFileKeepsItsMode) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old contents that are longer");
  // 0604 differs from what the usual masks give a new file (022 gives 0644), so the mode must come
  // from the replaced file. The old contents are longer than the new, so leftover bytes would
  // show.
  chmod((dir / "out.ren").c_str(), 0604);
  WriteAndCommit(dir / "out.ren", "new");
  EXPECT_EQ(ReadFile(dir / "out.ren"), "new");
  EXPECT_EQ(ModeOf(dir / "out.ren"), 0604u);
}

TEST(OutputFile, SymbolicLinkReplacesTheFileItPointsTo) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0700), 0);
  WriteFile(dir / "real/out.ren", "old");
  // The target is relative, so it has to be resolved from the link's folder and not from the
  // working directory.
  ASSERT_EQ(symlink("real/out.ren", (dir / "link.ren").c_str()), 0);
  WriteAndCommit(dir / "link.ren", "new");
  EXPECT_EQ(ReadFile(dir / "real/out.ren"), "new");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a file.
  ASSERT_EQ(lstat((dir / "link.ren").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Links another user planted in a shared (sticky, world-writable) folder are
// not followed, as the kernel's protected_symlinks would refuse them; every
// other link is. "Foreign" links belong to nobody, which needs root to set up.
TEST(OutputFile, LinksInSharedFoldersFollowedOnlyWhenTrusted) {
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    bool shared;    // the link lies in a sticky, world-writable folder
    bool foreign;   // the link belongs to nobody
    bool dangling;  // its target does not exist yet
    bool chain;     // the output path is a link elsewhere to the shared link
    bool followed;
    bool folderOfLinkOwner = false;  // the shared folder belongs to nobody too
  };
  const Case cases[] = {
      {"foreign link to a file", true, true, false, false, false},
      {"foreign dangling link", true, true, true, false, false},
      {"own link", true, false, false, false, true},
      {"own dangling link", true, false, true, false, true},
      {"foreign link in an ordinary folder", false, true, false, false, true},
      {"chain through a foreign link", true, true, false, true, false},
      {"link of the folder's owner", true, true, false, false, true, true},
  };
  for (const Case& c : cases) {
    // Giving a link to another user needs root, so other users run just the rows with their own
    // links.
    if (c.foreign && geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "shared").c_str(), 0777), 0);
    // The mode passed to mkdir is cut by the umask, so chmod sets the exact bits, including the
    // sticky one.
    ASSERT_EQ(chmod((dir / "shared").c_str(), c.shared ? 01777 : 0755), 0);
    const std::string target = dir / "victim.txt";
    if (!c.dangling) WriteFile(target, "victim");
    const std::string link = dir / "shared/evil.ren";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    if (c.foreign) {
      // lchown changes the link's own owner; chown would follow it to the target, which is missing
      // in the dangling row.
      ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
    }
    // A foreign link is followed when its owner also owns the shared folder, the same exception
    // protected_symlinks makes.
    if (c.folderOfLinkOwner) {
      ASSERT_EQ(chown((dir / "shared").c_str(), kNobody, kNobody), 0);
    }
    std::string output = link;
    // The first link lies in an ordinary folder and may be followed; the refusal has to come from
    // the second hop, so checking the output path alone is not enough.
    if (c.chain) {
      output = dir / "out.ren";
      ASSERT_EQ(symlink(link.c_str(), output.c_str()), 0);
    }

    if (c.followed) {
      // For a dangling link this creates the target, so the read below covers both replacing and
      // creating.
      WriteAndCommit(output, "new");
      EXPECT_EQ(ReadFile(target), "new");
      continue;
    }
    try {
      WriteAndCommit(output, "new");
      ADD_FAILURE() << "followed";
    } catch (const OutputError& error) {
      // The error names the path the caller gave, not the link in the chain that was refused.
      EXPECT_EQ(error.path(), output);
      EXPECT_EQ(error.reason(), "symbolic link in a shared folder not followed");
    }
    if (c.dangling) {
      EXPECT_FALSE(std::filesystem::exists(target));
    } else {
      EXPECT_EQ(ReadFile(target), "victim");
    }
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shared"), {}), 1)
        << "only the link: no temporary file";
  }
}

// The 3 MiB block sits between two one-byte writes, so lost, repeated or reordered bytes would
// change the result.
TEST(OutputFile, LargeWritesArriveWhole) {
  TempDir dir;
  std::string big(3 << 20, 'q');
  OutputFile file(dir / "out.ren");
  file.Write("a");
  file.Write(big);
  file.Write("z");
  file.Commit();
  EXPECT_EQ(ReadFile(dir / "out.ren"), "a" + big + "z");
}

TEST(OutputFile, UncommittedLeavesOldFileAndNoTemporary) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  {
    // The inner scope ends the file's life without Commit, so the destructor has cleaned up before
    // the checks below.
    OutputFile file(dir / "out.ren");
    file.Write(std::string(5 << 20, 'x'));
  }
  EXPECT_EQ(ReadFile(dir / "out.ren"), "old");
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
}

// Creating fails with the create message naming the path; nothing changes.
void ExpectCannotCreate(const TempDir& dir, const std::string& path) {
  std::vector<std::string> before = dir.Names();
  try {
    // The error may come from the constructor or from Commit; either is accepted, as long as the
    // folder's names stay the same.
    OutputFile file(path);
    file.Commit();
    ADD_FAILURE() << path << " was created";
  } catch (const OutputError& error) {
    EXPECT_EQ(error.what(), "ﾌｧｲﾙ " + path + " を作成できません");
    EXPECT_EQ(error.path(), path);
  }
  EXPECT_EQ(dir.Names(), before);
}

TEST(OutputFile, PathsThatCannotBeCreated) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ExpectCannotCreate(dir, dir / "missing/out.ren");
  ExpectCannotCreate(dir, dir / "folder");
  ExpectCannotCreate(dir, "");
  // The link points to itself, so resolving it ends in an error instead of a file.
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  ExpectCannotCreate(dir, dir / "loop");
}

TEST(OutputFile, ReadOnlyPlacesCannotBeCreated) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir;
  WriteFile(dir / "locked.ren", "old");
  // The folder is still writable, so a rename over the file would be allowed; the refusal must
  // come from the file's own mode.
  chmod((dir / "locked.ren").c_str(), 0444);
  ExpectCannotCreate(dir, dir / "locked.ren");
  EXPECT_EQ(ReadFile(dir / "locked.ren"), "old");
  chmod(dir.path().c_str(), 0500);
  ExpectCannotCreate(dir, dir / "new.ren");
  // Write permission comes back so that the folder's entries can be removed again.
  chmod(dir.path().c_str(), 0700);
}

TEST(OutputFile, WriteFailingPartWayKeepsOldFile) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // The soft limit is 1 MiB and the loop writes 4 MiB, so writing fails part way. The hard limit
  // stays, which lets the soft one be raised again without privileges.
  small.rlim_cur = 1 << 20;
  // Passing the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
  // write fail with an error.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string what;
  try {
    OutputFile file(dir / "out.ren");
    for (int i = 0; i < 4; ++i) file.Write(std::string(1 << 20, 'x'));
    file.Commit();
  } catch (const OutputError& error) {
    what = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(what, "ｽﾄﾘｰﾑへの書き込みｴﾗｰ");
  EXPECT_EQ(ReadFile(dir / "out.ren"), "old");
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
}

}  // namespace
