// SPDX-License-Identifier: MIT
// Faults met by the real mail2ren process: the earlier output is never
// damaged, and nothing is written unless the run succeeds.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/mail2ren_runner.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

ProcessOptions AsOrdinaryUser() {
  ProcessOptions options;
  options.asOrdinaryUser = true;
  return options;
}

ProcessOptions FileSizeLimit(unsigned long bytes) {
  ProcessOptions options;
  options.fileSizeLimit = bytes;
  return options;
}

// Files of the folder closed after reading, seen with inotify (no /proc
// needed); made before the process starts, so that no read is missed.
int WatchReads(const std::string& folder) {
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) inotify_add_watch(watch, folder.c_str(), IN_CLOSE_NOWRITE);
  return watch;
}

// Waits until the process has read count of the files named "big...", or
// has ended.
void WaitForFilesRead(int watch, int count, int pid) {
  ASSERT_GE(watch, 0);
  int closed = 0;
  auto running = [pid] {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  };
  while (closed < count && running()) {
    alignas(inotify_event) char events[4096];
    ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::string(event->name).starts_with("big")) ++closed;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (got <= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  close(watch);
}

const std::string kCannotOpen = "mail2ren: 開けないファイルがあります。 ";
const std::string kWriteError = "mail2ren: ｽﾄﾘｰﾑへの書き込みｴﾗｰ ";

// LD_PRELOAD settings that play a file system or a fault the machine does not
// have (the plays are listed in the shim).
std::vector<std::string> Shim(const std::string& plays) {
  return {std::string("LD_PRELOAD=") + SHIM_PATH, "QUELTA_SHIM=" + plays,
          "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
}

// What a file is to the user, to tell that nothing about it changed.
struct FileState {
  std::string bytes;
  struct stat st;
};

FileState StateOf(const std::string& path) {
  FileState state{ReadFile(path), {}};
  stat(path.c_str(), &state.st);
  return state;
}

void ExpectUnchanged(const FileState& before, const std::string& path) {
  FileState after = StateOf(path);
  EXPECT_EQ(after.bytes == before.bytes, true) << "the bytes changed";
  EXPECT_EQ(after.st.st_size, before.st.st_size);
  EXPECT_EQ(after.st.st_ino, before.st.st_ino);
  EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec);
  EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec);
}

class Mail2renFaultsTest : public ::testing::Test {
 protected:
  Mail2renFaultsTest() {
    // Open to an ordinary user, so tests can take permissions away from one.
    chmod(dir.path().c_str(), 0755);
    WriteFile(dir / "mail", "Subject: s\n");
    WriteFile(dir / "out.ren", "earlier");
    chmod((dir / "out.ren").c_str(), 0666);
  }

  // The run fails with status 1, the message on stderr, and changes nothing.
  void ExpectFailure(const std::vector<std::string>& args, const std::string& message,
                     const ProcessOptions& options = {}) {
    std::vector<std::string> before = dir.Names();
    ProcessResult result = Mail2ren(args, options);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, StartsWith(message));
    EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
    EXPECT_EQ(dir.Names(), before) << "no temporary file is left";
  }

  TempDir dir;
};

TEST_F(Mail2renFaultsTest, InputsThatAreNotRegularFiles) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir / "fifo", "通常のファイルではありません"},
      {"/dev/zero", "通常のファイルではありません"},
      {dir / "zero", "通常のファイルではありません"},
      {dir.path(), "maildir ではないフォルダです (-r を付けるとその下のファイルをすべて読みます)"},
      {dir.path() + "/",
       "maildir ではないフォルダです (-r を付けるとその下のファイルをすべて読みます)"},
  };
  for (const auto& [input, reason] : cases) {
    ExpectFailure({"-o", dir / "out.ren", dir / "mail", input},
                  kCannotOpen + input + ": " + reason);
  }
}

TEST_F(Mail2renFaultsTest, InputUnderAnotherProgramsLock) {
  int fd = open((dir / "mail").c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ExpectFailure({"-o", dir / "out.ren", dir / "mail"},
                kCannotOpen + dir / "mail" + ": 他のプログラムがロックしています");
  close(fd);
  EXPECT_EQ(Mail2ren({"-o", dir / "out.ren", dir / "mail"}).status, 0) << "unlocked, it reads";
}

TEST_F(Mail2renFaultsTest, InputWithoutReadPermission) {
  chmod(dir.path().c_str(), 0777);
  chmod((dir / "mail").c_str(), 0);
  ExpectFailure({"-o", dir / "out.ren", dir / "mail"},
                kCannotOpen + dir / "mail" + ": " + Reason(EACCES), AsOrdinaryUser());
}

// An existing output stays the same file to the user: where renaming a new
// file over it would change its owner, lose a link or is not allowed, the new
// text is written into it in place. Run as an ordinary user; the cases whose
// output belongs to someone else need root to set up.
TEST_F(Mail2renFaultsTest, ReplacedOutputStaysTheSameFile) {
  const unsigned user = OrdinaryUser();
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    mode_t folderMode;
    bool foreignFolder;  // the folder belongs to root (else to the user)
    bool foreignFile;    // the output belongs to root (else to the user)
    bool secondLink;
    bool inPlace;
    bool usersGroup = false;  // the output's group is the user's, who may write it so
  };
  const Case cases[] = {
      {"writable output, folder not writable", 0555, false, false, false, true},
      {"someone else's output in a sticky folder", 01777, true, true, false, true},
      {"someone else's output in a writable folder", 0777, true, true, false, true},
      {"output with a second hard link", 0777, false, false, true, true},
      {"own output in own folder", 0755, false, false, false, false},
      {"group-writable output of another owner", 0755, false, true, false, true, true},
  };
  const std::string expected =
      CrLfText({"#S", "#KSubject: s", "#T s", "#W76", "#Fmail", "Subject: s", "#E", ""});
  for (const Case& c : cases) {
    if ((c.foreignFolder || c.foreignFile) && !root) continue;
    SCOPED_TRACE(c.name);
    const std::string folder = dir / "folder";
    const std::string output = folder + "/out.ren";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFile(output, "earlier, and longer than the new text will be.... " + std::string(200, '.'));
    chmod(output.c_str(), 0666);
    if (c.secondLink) {
      ASSERT_EQ(link(output.c_str(), (folder + "/other").c_str()), 0);
    }
    if (root) {
      ASSERT_EQ(chown(output.c_str(), c.foreignFile ? 0 : user,
                      c.foreignFile && !c.usersGroup ? 0 : user),
                0);
      if (c.usersGroup) chmod(output.c_str(), 0664);
      ASSERT_EQ(chown(folder.c_str(), c.foreignFolder ? 0 : user, c.foreignFolder ? 0 : user), 0);
    }
    chmod(folder.c_str(), c.folderMode);
    struct stat before, after;
    ASSERT_EQ(stat(output.c_str(), &before), 0);

    ProcessResult result = Mail2ren({"-q", "-o", output, dir / "mail"}, AsOrdinaryUser());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(output), expected);
    ASSERT_EQ(stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.secondLink) {
      EXPECT_EQ(ReadFile(folder + "/other"), expected);
    }
    chmod(folder.c_str(), 0755);
    std::filesystem::remove_all(folder);
  }
}

// Written in place, a new text that does not fit fails before the output is
// touched.
TEST_F(Mail2renFaultsTest, FullDiskInPlaceKeepsTheOutput) {
  WriteFile(dir / "big", "Subject: big\n" + std::string(2 << 20, 'x'));
  chmod(dir.path().c_str(), 0555);
  ProcessOptions options = AsOrdinaryUser();
  options.fileSizeLimit = 1 << 20;
  ExpectFailure({"-q", "-o", dir / "out.ren", dir / "big"}, "mail2ren: ｽﾄﾘｰﾑへの書き込みｴﾗｰ",
                options);
  chmod(dir.path().c_str(), 0755);
}

// A mail too large for the memory the process may have: which one, and why.
TEST_F(Mail2renFaultsTest, NotEnoughMemoryNamesTheMail) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  WriteFile(dir / "large", std::string(160 << 20, 'a'));
  ProcessOptions options;
  options.memoryLimit = 128 << 20;
  ExpectFailure({"-q", "-o", dir / "out.ren", dir / "mail", dir / "large"},
                kCannotOpen + dir / "large" + ": メモリが足りません\n", options);
}

// An mbox is read in flat memory however large it is: the messages handed
// out are dropped as the reading goes on.
TEST_F(Mail2renFaultsTest, LargeMboxInFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  const std::string message = "From a@example.org Mon Dec  7 09:00:00 2026\nSubject: s\n\n" +
                              std::string(3000, 'x') + "\n\n";
  std::string mbox;
  while (mbox.size() < (160u << 20)) mbox += message;
  WriteFile(dir / "mbox", mbox);
  mbox.clear();
  mbox.shrink_to_fit();
  ProcessOptions options;
  options.memoryLimit = 128 << 20;
  ProcessResult result = Mail2ren({"-q", "--mbox", "-o", dir / "big.ren", dir / "mbox"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_GT(std::filesystem::file_size(dir / "big.ren"), 160u << 20);
}

// Files read ahead keep their descriptors open for a while: a low limit on
// open files (ulimit -n) slows the run down but never fails it.
TEST_F(Mail2renFaultsTest, FewOpenFilesAllowed) {
  std::vector<std::string> args{"-q", "-o", dir / "out.ren"};
  for (int i = 0; i < 300; ++i) {
    WriteFile(dir / ("m" + std::to_string(i)), "Subject: " + std::to_string(i) + "\n");
    args.push_back(dir / ("m" + std::to_string(i)));
  }
  ProcessOptions options;
  options.openFilesLimit = 12;
  ProcessResult result = Mail2ren(args, options);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string text = ReadFile(dir / "out.ren");
  EXPECT_NE(text.find("Subject: 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subject: 299\r\n"), std::string::npos);
}

// Down to one descriptor beside the standard ones and the output: nothing
// is held ahead, and files, folders and mboxes are read one after another,
// the next opened once the one before is closed.
TEST_F(Mail2renFaultsTest, NoDescriptorToReadAhead) {
  for (const char* folder : {"md", "md/cur", "t"})
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  const std::string separator = "From a@example.org Mon Dec  7 09:00:00 2026\n";
  std::vector<std::string> args{"-q", "-r", "--mbox", "-o", dir / "out.ren"};
  std::string expected;
  for (char name = 'a'; name <= 'f'; ++name) {
    std::string file(1, name);
    WriteFile(dir / file, separator + "Subject: " + file + "\n");
    WriteFile(dir / ("md/cur/" + file), "Subject: " + file + "\n");
    args.insert(args.end(), {dir / file, dir / "md", dir / "t"});
    expected += file + "abcdefxy";
  }
  WriteFile(dir / "t/1", separator + "Subject: x\n\n" + separator + "Subject: y\n");
  ProcessOptions options;
  options.openFilesLimit = 5;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime checks an object's type through a pipe of its own,
  // beside the files the reader holds ahead.
  options.openFilesLimit = 12;
#endif
  ProcessResult result = Mail2ren(args, options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), expected);
}

// Ctrl-C, SIGTERM or a closed terminal mid-run, where the temporary file has
// a name: it is removed, the earlier output stays, the signal ends the run;
// also while threads decode.
TEST_F(Mail2renFaultsTest, SignalsRemoveANamedTemporaryFile) {
  std::string chunk(4 << 20, 'y');
  std::vector<std::string> mails;
  for (int i = 0; i < 25; ++i) {
    WriteFile(dir / ("big" + std::to_string(i)), chunk);
    mails.push_back(dir / ("big" + std::to_string(i)));
  }
  const std::vector<std::string> before = dir.Names();
  for (const char* mode : {"-q", "--decode"}) {
    std::vector<std::string> args{"-q", mode, "-o", dir / "out.ren"};
    args.insert(args.end(), mails.begin(), mails.end());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      int watch = WatchReads(dir.path());
      int pid = StartProcess(MAIL2REN_PATH, args, Shim("no-tmpfile"));
      WaitForFilesRead(watch, 3, pid);
      kill(pid, signal);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << mode << " " << signal;
      EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
      EXPECT_EQ(dir.Names(), before) << mode << ": signal " << signal << " left a temporary file";
    }
  }
}

// Without O_TMPFILE, or without /proc to name an unnamed file, the output is
// written through a named temporary file.
TEST_F(Mail2renFaultsTest, FileSystemsWithoutTmpfileOrProc) {
  for (const char* what : {"no-tmpfile", "no-proc"}) {
    ProcessOptions options;
    options.environment = Shim(what);
    ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "mail"}, options);
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_THAT(ReadFile(dir / "out.ren"), StartsWith("#S\r\n")) << what;
    EXPECT_THAT(dir.Names(), ElementsAre("mail", "out.ren")) << what;
    WriteFile(dir / "out.ren", "earlier");
  }
}

// Links inside a tree read with -r are never followed, whether readdir tells
// an entry's kind or leaves it to a look-up: a link to the tree's own parent
// would read the tree again and again, one to /etc files no one asked for.
TEST_F(Mail2renFaultsTest, TreeLinksNotFollowedWhateverReaddirTells) {
  for (const char* folder : {"t", "t/md", "t/sub"})
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  WriteFile(dir / "t/sub/m", "Subject: s\n");
  ASSERT_EQ(symlink("..", (dir / "t/sub/up").c_str()), 0);
  ASSERT_EQ(symlink("/etc", (dir / "t/md/new").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", (dir / "t/passwd").c_str()), 0);
  for (const char* shim : {"none", "dt-unknown"}) {
    ProcessOptions options;
    options.environment = Shim(shim);
    ProcessResult result = Mail2ren({"-q", "-r", "-o", "-", dir / "t"}, options);
    EXPECT_EQ(result.status, 0) << shim << ": " << result.err;
    EXPECT_EQ(result.out,
              CrLfText({"#S", "#KSubject: s", "#T s", "#W76", "#Fm", "Subject: s", "#E", ""}))
        << shim;
  }
}

// An error ends the run at once, also while a folder further on is being
// listed: the listing stops between two readdir calls instead of going on.
TEST_F(Mail2renFaultsTest, ErrorStopsAListingUnderWay) {
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0755), 0);
  for (int i = 0; i < 2000; ++i) WriteFile(dir / ("tree/" + std::to_string(i)), "");
  ProcessOptions options;
  options.environment = Shim("slow-listing");
  TempDir logs;
  options.environment.push_back("QUELTA_SHIM_LOG=" + logs / "readdir-calls");
  ExpectFailure({"-q", "-r", "-o", dir / "out.ren", dir / "missing", dir / "tree"},
                kCannotOpen + dir / "missing" + ": " + Reason(ENOENT) + "\n", options);
  EXPECT_LT(std::stol(ReadFile(logs / "readdir-calls")), 500);
}

// Output names of any length up to NAME_MAX: the temporary name is shortened.
TEST_F(Mail2renFaultsTest, LongestOutputNameIsWritten) {
  std::string name;
  for (int i = 0; i < 85; ++i) name += "あ";  // 255 bytes
  for (const char* shim : {"none", "no-tmpfile"}) {
    ProcessOptions options;
    options.environment = Shim(shim);
    ProcessResult result = Mail2ren({"-q", "-o", dir / name, dir / "mail"}, options);
    EXPECT_EQ(result.status, 0) << shim << ": " << result.err;
    EXPECT_THAT(ReadFile(dir / name), StartsWith("#S\r\n"));
  }
}

TEST_F(Mail2renFaultsTest, OutputUnderAnotherProgramsLockOrNotAFile) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ExpectFailure(
      {"-o", dir / "fifo", dir / "mail"},
      "mail2ren: ﾌｧｲﾙ " + dir / "fifo" + " を作成できません: 通常のファイルではありません\n");
  ExpectFailure({"-o", "/dev/stdout", dir / "mail"},
                "mail2ren: ﾌｧｲﾙ /dev/stdout を作成できません: 通常のファイルではありません\n");
  int fd = open((dir / "out.ren").c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ExpectFailure({"-o", dir / "out.ren", dir / "mail"},
                "mail2ren: ﾌｧｲﾙ " + dir / "out.ren" +
                    " を作成できません: 他のプログラムがロックしています\n");
  close(fd);
}

TEST_F(Mail2renFaultsTest, FolderThatCannotTakeANewFileIsNamed) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0555), 0);
  const std::string output = dir / "folder/new.ren";
  ExpectFailure({"-o", output, dir / "mail"},
                "mail2ren: ﾌｧｲﾙ " + output + " を作成できません: " + dir / "folder/" +
                    " に一時ファイルを作成できません: " + Reason(EACCES) + "\n",
                AsOrdinaryUser());
}

TEST_F(Mail2renFaultsTest, DashWritesToStandardOutput) {
  ProcessResult result = Mail2ren({"-q", "-o", "-", dir / "mail"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            CrLfText({"#S", "#KSubject: s", "#T s", "#W76", "#Fmail", "Subject: s", "#E", ""}));
  EXPECT_THAT(dir.Names(), ElementsAre("mail", "out.ren"));
}

// A read-only output is refused even where its folder would let a new file
// be renamed over it.
TEST_F(Mail2renFaultsTest, ReadOnlyOutputInWritableFolderIsRefused) {
  chmod(dir.path().c_str(), 0777);
  chmod((dir / "out.ren").c_str(), 0444);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "out.ren").c_str(), OrdinaryUser(), OrdinaryUser()), 0);
  }
  ExpectFailure({"-o", dir / "out.ren", dir / "mail"},
                "mail2ren: ﾌｧｲﾙ " + dir / "out.ren" + " を作成できません: " + Reason(EACCES) + "\n",
                AsOrdinaryUser());
}

TEST_F(Mail2renFaultsTest, OutputPlacesThatCannotBeWritten) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  const std::string missing = dir / "missing/out.ren";
  const std::string folder = dir / "folder";
  const std::string readOnly = dir / "folder/out.ren";
  // A folder the user cannot write to: owned by root when the test is root,
  // made read-only otherwise.
  if (geteuid() != 0) chmod(folder.c_str(), 0555);
  for (const std::string& output : {missing, folder, readOnly}) {
    ExpectFailure({"-o", output, dir / "mail"}, "mail2ren: ﾌｧｲﾙ " + output + " を作成できません",
                  AsOrdinaryUser());
  }
  chmod(folder.c_str(), 0755);
  chmod((dir / "out.ren").c_str(), 0444);
  ExpectFailure({"-o", dir / "out.ren", dir / "mail"},
                "mail2ren: ﾌｧｲﾙ " + dir / "out.ren" + " を作成できません", AsOrdinaryUser());
}

TEST_F(Mail2renFaultsTest, DiskFullPartWay) {
  WriteFile(dir / "big", std::string(4 << 20, 'x'));
  ExpectFailure({"-o", dir / "out.ren", dir / "mail", dir / "big"},
                "mail2ren: ｽﾄﾘｰﾑへの書き込みｴﾗｰ " + dir / "out.ren" + ": " + Reason(EFBIG),
                FileSizeLimit(1 << 20));
}

TEST_F(Mail2renFaultsTest, KilledWhileWritingLeavesEarlierOutput) {
  std::vector<std::string> args{"-q", "-o", dir / "out.ren"};
  std::string chunk(4 << 20, 'y');
  for (int i = 0; i < 25; ++i) {
    std::string name = "big" + std::to_string(i);
    WriteFile(dir / name, chunk);
    args.push_back(dir / name);
  }
  std::vector<std::string> before = dir.Names();
  int watch = WatchReads(dir.path());
  int pid = StartProcess(MAIL2REN_PATH, args);
  // Killed once it has read a few mails, however fast the machine is.
  WaitForFilesRead(watch, 4, pid);
  int status = 0;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
  EXPECT_EQ(dir.Names(), before) << "an unnamed temporary file vanishes with the process";
}

TEST_F(Mail2renFaultsTest, FileNamesThatCouldBreakARecord) {
  const std::pair<std::string, std::string> cases[] = {
      {"line\nbreak\r.wml", "#Fline break .wml"},
      {"\x83\x5cX.wml", "#FX.wml"},
      {"ends-with-backslash\\", ""},
  };
  for (const auto& [name, line] : cases) {
    WriteFile(dir / name, "body");
    ProcessResult result = Mail2ren({"-o", dir / "new.ren", dir / name});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines{"#S", "#W76"};
    if (!line.empty()) lines.push_back(line);
    for (const char* tail : {"body", "#E", ""}) lines.push_back(tail);
    EXPECT_EQ(ReadFile(dir / "new.ren"), CrLfText(lines)) << name;
  }
}

}  // namespace

namespace {

constexpr uid_t kNobody = 65534;

class Mail2renOutputFaultsTest : public Mail2renFaultsTest {
 protected:
  Mail2renOutputFaultsTest() {
    WriteFile(dir / "big", "Subject: big\n" + std::string(3 << 20, 'x'));
  }

  // The import text of "big", as a run into a new file makes it.
  std::string BigText() {
    ProcessResult result = Mail2ren({"-q", "-o", "-", dir / "big"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
};

// No room for the new text, or a disk that fails on the way: the run fails
// and the earlier output is exactly as it was (bytes, size, inode, times),
// whether it was to be written in place (the folder cannot take a new file)
// or replaced by a rename.
TEST_F(Mail2renOutputFaultsTest, FullOrFailingDiskKeepsTheOutput) {
  struct Case {
    const char* plays;
    bool inPlace;        // the output has a second name, so it is written in place
    const char* reason;  // nullptr: the run succeeds
  };
  const std::string noSpaceText = Reason(ENOSPC), ioErrorText = Reason(EIO);
  const char* noSpace = noSpaceText.c_str();
  const Case cases[] = {
      {"fallocate-full", true, noSpace},
      {"no-fallocate,free=65536", true, noSpace},
      {"no-fallocate", true, nullptr},
      // What the file system keeps for the administrator is theirs to use.
      {"no-fallocate,free=65536,reserved=67108864", true, geteuid() == 0 ? nullptr : noSpace},
      {"full-after=1048576", true, noSpace},
      {"full-after=1048576", false, noSpace},
      {"fsync-eio", false, ioErrorText.c_str()},
      {"fsync-eio", true, ioErrorText.c_str()},
  };
  const std::string expected = BigText();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plays) + (c.inPlace ? " in place" : " by rename"));
    WriteFile(dir / "out.ren", "earlier");
    if (c.inPlace) {
      ASSERT_EQ(link((dir / "out.ren").c_str(), (dir / "other").c_str()), 0);
    }
    FileState before = StateOf(dir / "out.ren");
    ProcessOptions options;
    options.environment = Shim(c.plays);
    ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "big"}, options);
    if (c.reason == nullptr) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(ReadFile(dir / "out.ren") == expected, true);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, kWriteError + dir / "out.ren" + ": " + c.reason + "\n");
      // Written in place, a failing flush comes after the new text is in.
      if (!(c.inPlace && std::string(c.plays) == "fsync-eio")) {
        ExpectUnchanged(before, dir / "out.ren");
      }
    }
    unlink((dir / "other").c_str());
    EXPECT_THAT(dir.Names(), ElementsAre("big", "mail", "out.ren"));
  }
}

// On a real file system that fills up: a sparse earlier output has no disk
// blocks to overwrite into, so room for the whole new text is reserved before
// the first old byte changes, although the new text is shorter.
TEST_F(Mail2renOutputFaultsTest, SmallFileSystemKeepsASparseOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  const std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1536k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string output = small + "/out.ren";
  WriteFile(output, "earlier");
  ASSERT_EQ(truncate(output.c_str(), 1000 << 10), 0);
  // A second name: written in place, the temporary file beside it.
  ASSERT_EQ(link(output.c_str(), (small + "/other").c_str()), 0);
  WriteFile(dir / "mail", "Subject: s\n" + std::string(800 << 10, 'x'));
  FileState before = StateOf(output);
  ProcessResult result = Mail2ren({"-q", "-o", output, dir / "mail"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kWriteError + output + ": " + Reason(ENOSPC) + "\n");
  ExpectUnchanged(before, output);
  umount2(small.c_str(), MNT_DETACH);
}

// Ctrl-C while the output is overwritten in place takes effect once the new
// text is whole: a file half overwritten would be neither the old nor the new.
TEST_F(Mail2renOutputFaultsTest, SignalDuringInPlaceWriteWaitsForTheWholeText) {
  const std::string expected = BigText();
  WriteFile(dir / "out.ren", std::string(4 << 20, 'o'));
  chmod((dir / "out.ren").c_str(), 0666);
  chmod(dir.path().c_str(), 0555);
  ProcessOptions options = AsOrdinaryUser();
  options.environment = Shim("sigint-at-pwrite=2");
  ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "big"}, options);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(result.status, -1) << "the signal still ends the program";
  EXPECT_EQ(ReadFile(dir / "out.ren") == expected, true);
}

// Another user swapping the output for a FIFO between the check and the
// opening cannot make the run wait for ever.
TEST_F(Mail2renOutputFaultsTest, OutputSwappedForAFifoIsRefused) {
  ASSERT_EQ(link((dir / "out.ren").c_str(), (dir / "other").c_str()), 0);
  ProcessOptions options;
  options.environment = Shim("fifo-swap");
  ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "mail"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mail2ren: ﾌｧｲﾙ " + dir / "out.ren" +
                            " を作成できません: 通常のファイルではありません\n");
  EXPECT_EQ(ReadFile(dir / "other"), "earlier");
}

// In a shared folder, a hard link another user made to a file of theirs is
// not written through (as fs.protected_hardlinks would refuse to make it);
// the user's own file with two names is.
TEST_F(Mail2renOutputFaultsTest, ForeignHardLinkInSharedFolderIsNotWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another user need root to set up";
  const std::string shared = dir / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  const std::string victim = dir / "victim";
  WriteFile(victim, "victim");
  ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
  ASSERT_EQ(link(victim.c_str(), (shared + "/out.ren").c_str()), 0);
  const std::pair<mode_t, uid_t> cases[] = {
      {01777, kNobody}, {01777, geteuid()}, {0777, kNobody}, {01755, kNobody}};
  for (auto [folderMode, owner] : cases) {
    SCOPED_TRACE(std::to_string(folderMode) + " " + std::to_string(owner));
    WriteFile(victim, "victim");
    ASSERT_EQ(chmod(shared.c_str(), folderMode), 0);
    ASSERT_EQ(chown(victim.c_str(), owner, owner), 0);
    ProcessResult result = Mail2ren({"-q", "-o", shared + "/out.ren", dir / "mail"});
    if (folderMode == 01777 && owner == kNobody) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "mail2ren: ﾌｧｲﾙ " + shared + "/out.ren" +
                    " を作成できません: 共有フォルダ内のハードリンクには書き込みません\n");
      EXPECT_EQ(ReadFile(victim), "victim");
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_THAT(ReadFile(victim), StartsWith("#S\r\n"));
    }
  }
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return value;
}

// An ACL that lets "nobody" read the file besides its owner.
std::string AclLettingNobodyRead() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const Entry entries[] = {
      {0x01, 6, ~0u}, {0x02, 4, kNobody}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
  std::string blob("\x02\0\0\0", 4);
  blob.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return blob;
}

// The output's extended attributes, its ACL among them, stay with it: copied
// to the new file before the rename, or kept by writing in place where they
// cannot be copied.
TEST_F(Mail2renOutputFaultsTest, ExtendedAttributesAndAclStay) {
  const std::string output = dir / "out.ren";
  const std::string acl = AclLettingNobodyRead();
  if (setxattr(output.c_str(), "user.origin", "archive", 7, 0) != 0 ||
      setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no extended attributes or ACLs here";
  }
  ProcessResult result = Mail2ren({"-q", "-o", output, dir / "mail"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(ReadFile(output), StartsWith("#S\r\n"));
  EXPECT_EQ(Attribute(output, "user.origin"), "archive");
  EXPECT_EQ(Attribute(output, "system.posix_acl_access"), acl);

  // One the new file cannot be given: an attribute only the administrator
  // may set, or one the user cannot read (a write-only file). The file is
  // written in place, also where the temporary file has a name.
  struct Case {
    const char* name;
    const char* attribute;
    mode_t mode;
  };
  const Case cases[] = {{"administrator's attribute", "security.quelta-test", 0666},
                        {"write-only file", "user.origin", 0222}};
  for (const Case& c : cases) {
    if (geteuid() != 0 && c.mode != 0222) continue;
    SCOPED_TRACE(c.name);
    if (geteuid() == 0) {
      ASSERT_EQ(setxattr(output.c_str(), c.attribute, "kept", 4, 0), 0);
      ASSERT_EQ(chown(output.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
    } else {
      ASSERT_EQ(setxattr(output.c_str(), c.attribute, "kept", 4, 0), 0);
    }
    ASSERT_EQ(chmod(output.c_str(), c.mode), 0);
    struct stat before, after;
    ASSERT_EQ(stat(output.c_str(), &before), 0);
    ProcessOptions options = AsOrdinaryUser();
    options.environment = Shim("no-tmpfile");
    result = Mail2ren({"-q", "-o", output, dir / "big"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(chmod(output.c_str(), 0666), 0);
    EXPECT_EQ(Attribute(output, c.attribute), "kept");
    EXPECT_THAT(ReadFile(output), HasSubstr("#KSubject: big\r\n"));
    EXPECT_THAT(dir.Names(), ElementsAre("big", "mail", "out.ren")) << "no temporary file left";
  }
}

// A link named in the current folder ("-o link.ren") is an ordinary folder's
// link and is followed.
TEST_F(Mail2renOutputFaultsTest, RelativeLinkInTheCurrentFolderIsFollowed) {
  ASSERT_EQ(symlink("out.ren", (dir / "link.ren").c_str()), 0);
  ProcessOptions options;
  options.workingFolder = dir.path();
  ProcessResult result = Mail2ren({"-q", "-o", "link.ren", "mail"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(ReadFile(dir / "out.ren"), StartsWith("#S\r\n"));
}

// "-o -": what was buffered before a line longer than the buffer is written
// first, and whole.
TEST_F(Mail2renOutputFaultsTest, StandardOutputKeepsTextAroundALongLine) {
  const std::string longLine(2 << 20, 'L');
  WriteFile(dir / "long", "Subject: a\nshort\n" + longLine + "\nafter\n");
  ProcessResult result = Mail2ren({"-q", "-o", "-", dir / "mail", dir / "long"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out == CrLfText({"#S", "#KSubject: s", "#T s", "#W76", "#Fmail", "Subject: s",
                                    "#E", "", "#S", "#KSubject: a", "#T a", "#W76", "#Flong",
                                    "Subject: a", "short", longLine, "after", "#E", ""}),
            true);
}

}  // namespace

namespace {

// A mail inside a folder being read, named as the output by a slip (-o Inbox
// for -o Inbox.ren), is refused as a named input is; an earlier import text
// there is passed over.
TEST_F(Mail2renOutputFaultsTest, MailInAFolderReadIsNoOutput) {
  for (const char* part : {"md", "md/cur", "md/new"}) mkdir((dir / part).c_str(), 0755);
  const std::string mail = dir / "md/cur/1:2,S";
  WriteFile(mail, "Subject: kept\n");
  ProcessResult result = Mail2ren({"-q", "-o", mail, dir / "md"});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("は同じファイルです"));
  EXPECT_EQ(ReadFile(mail), "Subject: kept\n");
  result = Mail2ren({"-q", "-o", dir / "md/cur/out.ren", dir / "md"});
  ASSERT_EQ(result.status, 0) << result.err;
  result = Mail2ren({"-q", "-o", dir / "md/cur/out.ren", dir / "md"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "md/cur/out.ren"), "k");
}

// /dev/stdout or /dev/fd/N naming a file the shell opened: a rename would
// take the file from under the shell, which writes on into a file without a
// name, so it is refused as a terminal or a pipe is.
TEST_F(Mail2renOutputFaultsTest, DescriptorOfTheProgramIsNoOutput) {
  ProcessOptions options;
  options.output = dir / "log";
  ProcessResult result = Mail2ren({"-q", "-o", "/dev/stdout", dir / "mail"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "mail2ren: ﾌｧｲﾙ /dev/stdout を作成できません: 通常のファイルではありません\n");
  ASSERT_EQ(symlink("/dev/stdout", (dir / "link").c_str()), 0);
  result = Mail2ren({"-q", "-o", dir / "link", dir / "mail"}, options);
  EXPECT_EQ(result.status, 1);
  struct stat st;
  EXPECT_EQ(stat((dir / "log").c_str(), &st), 0) << "the shell's file keeps its name";
}

}  // namespace
