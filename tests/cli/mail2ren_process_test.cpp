// SPDX-License-Identifier: MIT
#include <iconv.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extract/read_confinement.h"
#include "tests/cli/mail2ren_runner.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

ProcessOptions WithInput(const std::string& input) {
  ProcessOptions options;
  options.input = input;
  return options;
}

// UTF-8 text in another encoding, as a Windows program writes a list.
std::string Encoded(const std::string& utf8, const char* charset) {
  iconv_t converter = iconv_open(charset, "UTF-8");
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(converter, &in, &inLeft, &to, &toLeft);
  iconv_close(converter);
  out.resize(out.size() - toLeft);
  return out;
}

class Mail2renTest : public ::testing::Test {
 protected:
  Mail2renTest() {
    for (char name : std::string("ABC")) {
      WriteFile(dir / std::string(1, name), "Subject: " + std::string(1, name) + "\n");
    }
  }

  TempDir dir;
};

TEST_F(Mail2renTest, ConvertsInTheOrderGiven) {
  ProcessResult result = Mail2ren({"-o", dir / "out.ren", dir / "A", dir / "B", dir / "C"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "") << "no progress when stderr is not a terminal";
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "ABC");
}

TEST_F(Mail2renTest, OptionsReachTheRecords) {
  WriteFile(dir / "m", "Subject: s\nTo: t\nFrom: f\n");
  ProcessResult result =
      Mail2ren({"-k", "to", "-w", "80", "--no-file-name", "-q", "-o", dir / "out.ren", dir / "m"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(dir / "out.ren"), CrLfText({"#S", "#KSubject: s", "#KTo: t", "#T s", "#W80",
                                                 "Subject: s", "To: t", "From: f", "#E", ""}));
}

TEST_F(Mail2renTest, ListsFollowTheCommandLine) {
  WriteFile(dir / "list", dir / "C" + "\n\n" + dir / "A" + "\n");
  ProcessResult result = Mail2ren({"-o", dir / "out.ren", "-T", dir / "list", "-T", "-", dir / "B"},
                                  WithInput(dir / "B" + "\n"));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "BCAB");
}

TEST_F(Mail2renTest, UsageErrorsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {dir / "A"}, {"-o", dir / "out.ren"}, {"-k", "bcc", "-o", dir / "out.ren", dir / "A"}};
  for (const auto& args : cases) {
    ProcessResult result = Mail2ren(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("\n詳しくは 'mail2ren --help' を実行してください。\n"));
  }
  for (const char* option : {"--attachment-text", "--attachment-text-limit=5"}) {
    ProcessResult result = Mail2ren({option, "-o", dir / "out.ren", dir / "A"});
    EXPECT_EQ(result.status, 2) << option;
    EXPECT_THAT(result.err, HasSubstr("と共にしか使えません")) << option;
  }
  WriteFile(dir / "empty-list", "");
  EXPECT_EQ(Mail2ren({"-o", dir / "out.ren", "-T", dir / "empty-list"}).status, 2);
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "empty-list"));
}

// Attachments that cannot be read are noted in their records; the run
// still writes the file and succeeds.
TEST_F(Mail2renTest, UnreadableAttachmentsKeepTheExitStatus) {
  std::string encrypted = ReadFile(FixturePath("attachments/encrypted.pdf"));
  WriteFile(dir / "M",
            "Subject: M\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
            "--b\nContent-Type: application/pdf; name=e.pdf\n\n" +
                encrypted + "\n--b--\n");
  ProcessResult result = Mail2ren(
      {"--decode", "--attachment-text", "--charset=UTF-8", "-o", dir / "out.ren", dir / "M"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(ReadFile(dir / "out.ren"),
              HasSubstr("[添付ファイルの文字を取り出せません: パスワードで保護されています]\r\n"));
}

// A shell's limit on open files tighter than the reader's own is kept by the
// reader rather than stopping it from confining itself.
TEST_F(Mail2renTest, AttachmentTextUnderTheShellsFileLimit) {
  std::string pdf = ReadFile(FixturePath("attachments/japanese.pdf"));
  WriteFile(dir / "M",
            "Subject: M\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
            "--b\nContent-Type: application/pdf; name=j.pdf\n\n" +
                pdf + "\n--b--\n");
  ProcessOptions options;
  options.openFilesLimit = 10;
  ProcessResult result = Mail2ren(
      {"--decode", "--attachment-text", "--charset=UTF-8", "-o", dir / "out.ren", dir / "M"},
      options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(ReadFile(dir / "out.ren"), HasSubstr("見積書\r\n合計金額は十二万円です。\r\n"));
}

TEST_F(Mail2renTest, HelpAndVersion) {
  ProcessResult help = Mail2ren({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("使い方: mail2ren"));
  ProcessResult version = Mail2ren({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, StartsWith("mail2ren (quelta-letter) 1.05\nCopyright (C) "));
  EXPECT_THAT(version.out, HasSubstr("ライセンス: MIT"));
  // Whether the reader of documents is kept from the user's files here.
  EXPECT_THAT(version.out, HasSubstr(LandlockVersion() > 0 ? "を開きません (Landlock "
                                                           : "Landlock がありません"));
}

TEST_F(Mail2renTest, FailuresExitOneAndKeepTheOutput) {
  WriteFile(dir / "out.ren", "earlier");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", dir / "out.ren", dir / "A", dir / "missing"},
       "mail2ren: 開けないファイルがあります。 " + dir / "missing" + ": " + Reason(ENOENT) + "\n"},
      {{"-o", dir / "out.ren", dir.path()},
       "mail2ren: 開けないファイルがあります。 " + dir.path() +
           ": maildir ではないフォルダです (-r を付けるとその下のファイルをすべて読みます)\n"},
      {{"-o", dir / "out.ren", "-T", dir / "no-list"},
       "mail2ren: " + dir / "no-list" + ": " + Reason(ENOENT) + "\n"},
  };
  ASSERT_EQ(mkdir((dir / "list-folder").c_str(), 0755), 0);
  const Case more[] = {
      {{"-o", dir / "out.ren", "-T", dir / "list-folder", "-T", "/dev/null"},
       "mail2ren: " + dir / "list-folder" + ": " + Reason(EISDIR) + "\n"},
      {{"-o", dir / "out.ren", dir / "new\nline\x1b[2J"},
       "mail2ren: 開けないファイルがあります。 '" + dir / "new" +
           "'$'\\n''line'$'\\033''[2J': " + Reason(ENOENT) + "\n"},
  };
  auto check = [&](const Case& c) {
    ProcessResult result = Mail2ren(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
  };
  for (const Case& c : cases) check(c);
  for (const Case& c : more) check(c);
  ProcessOptions closed;
  closed.closedInput = true;
  ProcessResult noInput = Mail2ren({"-o", dir / "out.ren", "-T", "-"}, closed);
  EXPECT_EQ(noInput.status, 1);
  EXPECT_EQ(noInput.err, "mail2ren: -: " + Reason(EBADF) + "\n");
  ProcessResult noFolder = Mail2ren({"-o", dir / "none/out.ren", dir / "A"});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_THAT(noFolder.err,
              StartsWith("mail2ren: ﾌｧｲﾙ " + dir / "none/out.ren" + " を作成できません"));
  // Every mail is read before the output is tried: a missing one wins.
  ProcessResult both = Mail2ren({"-o", dir / "none/out.ren", dir / "A", dir / "missing"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "mail2ren: 開けないファイルがあります。 " + dir / "missing" + ": " +
                          Reason(ENOENT) + "\n");
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "list-folder", "out.ren"));
}

// Lists as find -print0 and Windows write them; a NUL in a line list is a
// usage error, since the path it cuts would not be the one converted.
TEST_F(Mail2renTest, ListsEndedByNulOrCrLf) {
  WriteFile(dir / "crlf", dir / "C" + "\r\n" + dir / "A" + "\r\n");
  ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", "-T", dir / "crlf"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "CA");

  const std::string nul = dir / "B" + std::string(1, '\0') + dir / "C" + std::string(1, '\0');
  result = Mail2ren({"-q0", "-o", dir / "out.ren", "-T", "-"}, WithInput(nul));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "BC");

  WriteFile(dir / "out.ren", "earlier");
  result = Mail2ren({"-q", "-o", dir / "out.ren", "-T", "-"}, WithInput(nul));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "mail2ren: -: リストに NUL バイトがあります (NUL で終わるリストは -0 で読めます)\n"
            "詳しくは 'mail2ren --help' を実行してください。\n");
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
}

// A CR is part of a NUL-ended entry (only a line's CR LF is a line end); a
// path longer than PATH_MAX is refused as soon as it is read, naming the list
// and the entry, as is a NUL byte in an endless line list.
TEST_F(Mail2renTest, ListEntriesAsWritten) {
  WriteFile(dir / "D\r", "Subject: D\n");
  // The last entry needs no end of its own.
  const std::string nul =
      dir / "D\r" + std::string(1, '\0') + dir / "A" + std::string(1, '\0') + dir / "B";
  ProcessResult result = Mail2ren({"-q0", "-o", dir / "out.ren", "-T", "-"}, WithInput(nul));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "DAB");

  WriteFile(dir / "out.ren", "earlier");
  const std::string longest(4096, 'x');
  WriteFile(dir / "long", dir / "A" + "\n\n/" + longest + "\n");
  // PATH_MAX bytes are allowed: such a path is then one the system cannot open.
  WriteFile(dir / "longest", "/" + longest.substr(1) + "\r\n");
  result = Mail2ren({"-q", "-o", dir / "out.ren", "-T", dir / "longest"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr(": " + Reason(ENAMETOOLONG) + "\n"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-T", dir / "long"},
       dir / "long" + ": 3 番目の項目が PATH_MAX (4096 バイト) を超えています"},
      {{"-0", "-T", "-"}, "-: 2 番目の項目が PATH_MAX (4096 バイト) を超えています"},
      {{"-T", "/dev/zero"},
       "/dev/zero: リストに NUL バイトがあります (NUL で終わるリストは -0 で読めます)"},
      {{"-0", "-T", "/dev/zero"}, "/dev/zero: 1 番目の項目が空です"},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> all = {"-q", "-o", dir / "out.ren"};
    all.insert(all.end(), args.begin(), args.end());
    result = Mail2ren(all, WithInput(dir / "A" + std::string(1, '\0') + longest + "x"));
    EXPECT_EQ(result.status, 2) << message;
    EXPECT_EQ(result.err,
              "mail2ren: " + message + "\n詳しくは 'mail2ren --help' を実行してください。\n");
    EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
  }
}

// Lists as Windows writes them: Notepad's UTF-8 with a byte order mark,
// PowerShell's UTF-16 with one; the paths are read as that text says. A list
// without one is the paths' own bytes, as Linux paths are.
TEST_F(Mail2renTest, ListsInTheEncodingTheirMarkSays) {
  WriteFile(dir / "日本", "Subject: J\n");
  WriteFile(dir / "😀", "Subject: E\n");
  WriteFile(dir / "\x93\xfa\x96\x7b", "Subject: S\n");  // 日本 in Shift_JIS
  WriteFile(dir / "\xef\xbbk", "Subject: K\n");
  const std::string lines = dir / "日本" + "\r\n" + dir / "A" + "\r\n" + dir / "😀" + "\r\n";
  const std::string entries =
      dir / "日本" + std::string(1, '\0') + dir / "😀" + std::string(1, '\0');
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string list;
    const char* order;
  };
  const Case cases[] = {
      {"UTF-8 with BOM", {}, "\xef\xbb\xbf" + lines, "JAE"},
      {"UTF-16LE with BOM", {}, Encoded("\ufeff" + lines, "UTF-16LE"), "JAE"},
      {"UTF-16BE with BOM", {}, Encoded("\ufeff" + lines, "UTF-16BE"), "JAE"},
      {"UTF-16LE with BOM, NUL-ended", {"-0"}, Encoded("\ufeff" + entries, "UTF-16LE"), "JE"},
      {"UTF-8 with BOM, NUL-ended", {"-0"}, "\xef\xbb\xbf" + entries, "JE"},
      {"Shift_JIS", {}, dir / "\x93\xfa\x96\x7b" + "\r\n" + dir / "B", "SB"},
      // Two bytes of a UTF-8 BOM that begin a name are the name's.
      {"no BOM", {}, "\xef\xbbk\r\nA", "KA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "list", c.list);
    std::vector<std::string> args = {"-q", "-o", dir / "out.ren", "-T", dir / "list"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const auto& [list, input] : {std::pair{dir / "list", std::string()}, {"-", c.list}}) {
      args[4] = list;
      ProcessOptions options = WithInput(input);
      options.workingFolder = dir.path();
      ProcessResult result = Mail2ren(args, options);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(SubjectOrder(dir / "out.ren"), c.order);
    }
  }
}

// A UTF-16 list without its mark is no list of paths ended by NUL: the hint
// says how to save it instead.
TEST_F(Mail2renTest, Utf16ListWithoutItsMark) {
  WriteFile(dir / "out.ren", "earlier");
  const std::string lines = dir / "A" + "\r\n" + dir / "日本.eml" + "\r\n";
  const std::string utf16 =
      "リストは BOM のない UTF-16 のようです (UTF-8 か、BOM 付きの UTF-16 で保存してください)";
  const std::string nul = "リストに NUL バイトがあります (NUL で終わるリストは -0 で読めます)";
  const std::pair<std::string, std::string> cases[] = {
      {Encoded(lines, "UTF-16LE"), utf16},
      {Encoded(lines, "UTF-16BE"), utf16},
      {Encoded("日本語のフォルダ/" + lines, "UTF-16LE"), utf16},
      // find -print0's lists, read without -0.
      {dir / "A" + std::string(1, '\0') + dir / "B" + std::string(1, '\0'), nul},
      {"./a" + std::string(1, '\0') + "./b" + std::string(1, '\0'), nul},
      {std::string(100, '\0'), nul},
  };
  for (const auto& [list, message] : cases) {
    WriteFile(dir / "list", list);
    ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", "-T", dir / "list"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "mail2ren: " + dir / "list" + ": " + message +
                              "\n詳しくは 'mail2ren --help' を実行してください。\n");
    EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
  }
}

// Memory running out while the lists are read is a message and status 1,
// never an abort, and nothing is written.
TEST_F(Mail2renTest, NotEnoughMemoryForTheLists) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  std::string list;
  for (int i = 0; i < 16000; ++i) list += dir / (std::string(4000, 'x') + std::to_string(i)) + "\n";
  WriteFile(dir / "list", list);
  WriteFile(dir / "out.ren", "earlier");
  ProcessOptions options;
  options.memoryLimit = 80 << 20;
  ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", "-T", dir / "list"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mail2ren: メモリが足りません\n");
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
}

TEST_F(Mail2renTest, HelpAndVersionFailOnAFullDisk) {
  for (const char* option : {"--help", "--version"}) {
    ProcessOptions full;
    full.output = "/dev/full";
    ProcessResult result = Mail2ren({option}, full);
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_EQ(result.err, "mail2ren: 書き込みエラー: " + Reason(ENOSPC) + "\n") << option;
  }
}

// An output that is one of the inputs named (by any of its names, in a list
// too) is refused before anything is written, as cp refuses to copy a file
// onto itself.
TEST_F(Mail2renTest, OutputThatIsAnInputIsRefused) {
  ASSERT_EQ(symlink("A", (dir / "link").c_str()), 0);
  ASSERT_EQ(link((dir / "A").c_str(), (dir / "hard").c_str()), 0);
  WriteFile(dir / "list", dir / "B" + "\n" + dir / "A" + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {{"-o", dir / "A", dir / "A", dir / "B"}, dir / "A", dir / "A"},
      {{"-o", dir / "link", dir / "B", dir / "A"}, dir / "A", dir / "link"},
      {{"-o", dir / "hard", "-T", dir / "list"}, dir / "A", dir / "hard"},
      {{"--mbox", "-o", dir / "A", dir / "A"}, dir / "A", dir / "A"},
  };
  for (const Case& c : cases) {
    ProcessResult result = Mail2ren(c.args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err, "mail2ren: '" + c.input + "' と '" + c.output +
                              "' は同じファイルです (出力が入力を置き換えてしまいます)\n"
                              "詳しくは 'mail2ren --help' を実行してください。\n");
    EXPECT_EQ(ReadFile(dir / "A"), "Subject: A\n");
  }
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "hard", "link", "list"));
}

// An earlier output inside a folder read with -r is not a mail of the next
// run: running twice gives the same text.
TEST_F(Mail2renTest, OutputInsideTheTreeIsNotReadBack) {
  ASSERT_EQ(mkdir((dir / "t").c_str(), 0755), 0);
  WriteFile(dir / "t/m", "Subject: M\n");
  for (int run = 0; run < 2; ++run) {
    ProcessResult result = Mail2ren({"-q", "-r", "-o", dir / "t/out.ren", dir / "t"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(SubjectOrder(dir / "t/out.ren"), "M") << run;
  }
}

// Mail stores as inputs: a maildir, an mbox and a tree read with -r, named
// in a list; records in the order of the stores, #F naming each message.
TEST_F(Mail2renTest, MaildirsMboxesAndFoldersAsInputs) {
  for (const char* folder : {"md", "md/new", "md/cur", "md/tmp", "tree", "tree/sub"}) {
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  }
  WriteFile(dir / "md/new/2.x", "Subject: N\n");
  WriteFile(dir / "md/cur/1.x:2,S", "Subject: M\n");
  WriteFile(dir / "md/tmp/0.x", "Subject: Z\n");
  WriteFile(dir / "tree/sub/b", "Subject: Q\n");
  WriteFile(dir / "tree/a", "Subject: P\n");
  WriteFile(dir / "inbox", "From x\nSubject: X\n\n>From y\n\nFrom z\nSubject: Y\n");
  WriteFile(dir / "list", dir / "md" + "\n" + dir / "tree" + "\n");
  ProcessResult result = Mail2ren({"-q", "-r", "-o", dir / "out.ren", "-T", dir / "list"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "NMPQ");
  EXPECT_THAT(ReadFile(dir / "out.ren"), HasSubstr("\r\n#F2.x\r\n"));

  result = Mail2ren({"-q", "--mbox", "-o", dir / "out.ren", dir / "inbox"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      ReadFile(dir / "out.ren"),
      CrLfText({"#S", "#KSubject: X", "#T X", "#W76", "#Finbox:1", "Subject: X", "", "From y", "#E",
                "", "#S", "#KSubject: Y", "#T Y", "#W76", "#Finbox:2", "Subject: Y", "#E", ""}));
}

// Stores as mail programs lay them out, read with -r: a Dovecot Maildir++
// tree, and a Thunderbird profile's folder read with --mbox, whose index,
// filter and empty files and other files are skipped without an error.
TEST_F(Mail2renTest, MailProgramsStores) {
  for (const char* folder :
       {"Maildir", "Maildir/cur", "Maildir/new", "Maildir/tmp", "Maildir/.Sent",
        "Maildir/.Sent/cur", "Maildir/.Sent/new", "Maildir/.Sent/tmp", "tb", "tb/Archives.sbd"}) {
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  }
  WriteFile(dir / "Maildir/cur/1700000000.M1P1.host:2,S", "Subject: I\n");
  WriteFile(dir / "Maildir/dovecot-uidlist", "3 V1700000000 N2\n");
  WriteFile(dir / "Maildir/subscriptions", "Sent\n");
  WriteFile(dir / "Maildir/.Sent/maildirfolder", "");
  WriteFile(dir / "Maildir/.Sent/cur/1700000100.M2P2.host:2,S", "Subject: S\n");
  ProcessResult result = Mail2ren({"-q", "-r", "-o", dir / "out.ren", dir / "Maildir"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "IS");
  result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "Maildir"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "I") << "without -r, the root maildir alone";

  const std::string separator = "From - Mon Dec  7 09:00:00 2026\n";
  WriteFile(dir / "tb/Inbox", separator + "X-Mozilla-Status: 0001\nSubject: P\n\nFrom here on\n\n" +
                                  separator + "Subject: Q\n");
  WriteFile(dir / "tb/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
  WriteFile(dir / "tb/Trash", "");
  WriteFile(dir / "tb/msgFilterRules.dat", "version=\"9\"\n");
  WriteFile(dir / "tb/notes.txt", "From the desk of\n");
  WriteFile(dir / "tb/readme", "Not an mbox\n");
  WriteFile(dir / "tb/Archives.sbd/2024", separator + "Subject: R\n");
  result = Mail2ren({"-q", "--mbox", "-r", "-o", dir / "out.ren", dir / "tb"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "RPQ");
  EXPECT_THAT(ReadFile(dir / "out.ren"), HasSubstr("\r\n\r\nFrom here on\r\n#E\r\n"));
  // Named by the user, a file that is no mbox is still an error.
  result = Mail2ren({"-q", "--mbox", "-o", dir / "out.ren", dir / "tb/msgFilterRules.dat"});
  EXPECT_EQ(result.status, 1);
}

TEST_F(Mail2renTest, StoreAndDecodeErrors) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  WriteFile(dir / "out.ren", "earlier");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--mbox", dir / "A"},
       1,
       "開けないファイルがあります。 " + dir / "A" + ": mbox ではありません"},
      {{dir / "folder"},
       1,
       dir / "folder" +
           ": maildir ではないフォルダです (-r を付けるとその下のファイルをすべて読みます)"},
      {{"--decode", "--charset", "NO-SUCH", dir / "A"}, 2, "不明な文字コード 'NO-SUCH' です"},
      {{"--charset", "UTF-8", dir / "A"}, 2, "--charset は --decode と共にしか使えません"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "-o", dir / "out.ren"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = Mail2ren(args);
    EXPECT_EQ(result.status, c.status) << c.message;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
  }
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "folder", "out.ren"));
}

// An Outlook .msg, known by its content whatever its name, is the mail it
// stands for in both modes, named or met in a folder; a broken one is an
// input that cannot be read, in the user's language.
TEST_F(Mail2renTest, OutlookMessages) {
  ASSERT_EQ(mkdir((dir / "saved").c_str(), 0755), 0);
  WriteFile(dir / "saved/note.wml", ReadFile(FixturePath("outlook/made/note.msg")));
  WriteFile(dir / "saved/report.msg",
            ReadFile(FixturePath("outlook/made/twelve_kib_attachment.msg")));
  for (const char* mode : {"", "--decode"}) {
    std::vector<std::string> args = {"-q", "-r", "-o", dir / "out.ren", dir / "saved"};
    if (*mode) args.insert(args.begin(), {mode, "--charset", "UTF-8"});
    ProcessResult result = Mail2ren(args);
    ASSERT_EQ(result.status, 0) << mode << result.err;
    std::string out = ReadFile(dir / "out.ren");
    EXPECT_THAT(out,
                HasSubstr("#S\r\n#KSubject: Buy milk\r\n#KFrom: Ann Example <ann@example.org>\r\n"
                          "#KDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n#T Buy milk\r\n"))
        << mode;
    EXPECT_THAT(out, HasSubstr("\r\nBuy milk on the way home\r\n#E\r\n")) << mode;
    EXPECT_THAT(out, HasSubstr("#T Attached report\r\n")) << mode;
    EXPECT_THAT(
        out, HasSubstr(*mode ? "[添付ファイル] report.bin (application/octet-stream, 12288 bytes)"
                             : "filename=\"report.bin\"\r\nContent-Transfer-Encoding: base64"))
        << mode;
  }
  WriteFile(dir / "out.ren", "earlier");
  WriteFile(dir / "cut.msg", ReadFile(FixturePath("outlook/made/truncated.msg")));
  ProcessResult result = Mail2ren({"-q", "-o", dir / "out.ren", dir / "A", dir / "cut.msg"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              HasSubstr("開けないファイルがあります。 " + dir / "cut.msg" +
                        ": Outlook のメッセージとして読めません: broken compound file"));
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
}

TEST_F(Mail2renTest, DecodeWritesTheOutputCharset) {
  WriteFile(dir / "m", "Subject: =?UTF-8?B?5Lya6K2w?=\n\nbody\n");
  ProcessResult result = Mail2ren({"-q", "--decode", "-o", dir / "out.ren", dir / "m"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(ReadFile(dir / "out.ren"), HasSubstr("\r\n#T \x89\xef\x8b\x63\r\n"));
}

}  // namespace
