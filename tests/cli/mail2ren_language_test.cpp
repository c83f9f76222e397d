// SPDX-License-Identifier: MIT
// mail2ren speaks the user's language: English by default and under C and
// en_*, the Japanese texts under ja_* in the locale's character set, with the
// C library's reason in the same locale.
#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/mail2ren_runner.h"
#include "tests/test_files.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// UTF-8 text in another character set, as a terminal of that locale shows it.
std::string Encoded(const std::string& utf8, const char* charset) {
  iconv_t converter = iconv_open(charset, "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(converter, &in, &inLeft, &to, &toLeft);
  iconv_close(converter);
  out.resize(out.size() - toLeft);
  return out;
}

// Runs mail2ren with its standard error on a terminal, where it draws its
// progress, and gives what the terminal showed.
std::string ShownOnTerminal(const std::vector<std::string>& args, const std::string& locale) {
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    setenv("LOCPATH", TEST_LOCALES, 1);
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", locale.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(MAIL2REN_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(MAIL2REN_PATH, argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // The terminal reads EIO once the program and its streams are gone.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<size_t>(got));
  }
  close(terminal);
  waitpid(child, nullptr, 0);
  return shown;
}

class Mail2renLanguageTest : public ::testing::Test {
 protected:
  Mail2renLanguageTest() { WriteFile(dir / "mail", "Subject: s\n"); }

  ProcessResult Run(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment) {
    ProcessOptions options;
    options.environment = environment;
    return Mail2ren(args, options);
  }

  TempDir dir;
};

TEST_F(Mail2renLanguageTest, OutputThatCannotBeCreated) {
  const std::string output = dir / "none/x.ren";
  const std::string english = "mail2ren: cannot create " + output +
                              ": cannot create a temporary file in " + dir / "none/" + ": ";
  // The core's reason in the same language as the message: both from the
  // catalogue, the C library's reason after them.
  const std::string japanese = "mail2ren: ﾌｧｲﾙ " + output + " を作成できません: " + dir / "none/" +
                               " に一時ファイルを作成できません: ";
  struct Case {
    std::vector<std::string> environment;
    std::string message;
  };
  const Case cases[] = {
      {{"LC_ALL=C"}, english + "No such file or directory\n"},
      {{"LC_ALL=", "LANG=C"}, english + "No such file or directory\n"},
      // GNU programs ignore LANGUAGE under the C locale.
      {{"LC_ALL=C", "LANGUAGE=ja"}, english + "No such file or directory\n"},
      {{"LC_ALL=", "LANG=en_US.UTF-8"}, english + Reason(ENOENT, "en_US.UTF-8") + "\n"},
      {{"LC_ALL=", "LANG=ja_JP.UTF-8"}, japanese + Reason(ENOENT, "ja_JP.UTF-8") + "\n"},
      {{"LC_ALL=ja_JP.UTF-8", "LANGUAGE=en"}, english + Reason(ENOENT, "en_US.UTF-8") + "\n"},
      {{"LC_ALL=ja_JP.EUC-JP"},
       Encoded(japanese, "EUC-JP") + Reason(ENOENT, "ja_JP.EUC-JP") + "\n"},
      {{"LC_ALL=ja_JP.SJIS"}, Encoded(japanese, "SHIFT_JIS") + Reason(ENOENT, "ja_JP.SJIS") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back());
    ProcessResult result = Run({"-o", output, dir / "mail"}, c.environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
  }
}

TEST_F(Mail2renLanguageTest, HalfWidthKatakanaStayHalfWidth) {
  // ﾌｧｲﾙ in Shift_JIS: one byte a character.
  ProcessResult result = Run({"-o", dir / "none/x.ren", dir / "mail"}, {"LC_ALL=ja_JP.SJIS"});
  EXPECT_THAT(result.err, StartsWith("mail2ren: \xcc\xa7\xb2\xd9 "));
}

TEST_F(Mail2renLanguageTest, MailThatCannotBeOpened) {
  const std::string missing = dir / "missing";
  const std::pair<const char*, std::string> cases[] = {
      {"C", "mail2ren: cannot open " + missing + ": No such file or directory\n"},
      {"ja_JP.UTF-8", "mail2ren: 開けないファイルがあります。 " + missing + ": " +
                          Reason(ENOENT, "ja_JP.UTF-8") + "\n"},
  };
  for (const auto& [locale, message] : cases) {
    ProcessResult result = Run({"-o", dir / "out.ren", missing}, {std::string("LC_ALL=") + locale});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, message) << locale;
  }
}

TEST_F(Mail2renLanguageTest, OutputThatFillsTheDisk) {
  WriteFile(dir / "big", "Subject: b\n" + std::string(2 << 20, 'x'));
  ProcessOptions options;
  options.fileSizeLimit = 1 << 20;
  options.environment = {"LC_ALL=C"};
  ProcessResult result = Mail2ren({"-o", dir / "out.ren", dir / "big"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mail2ren: error writing " + dir / "out.ren" + ": File too large\n");
}

// Without /proc the program cannot tell where it lies, and looks for its
// catalogue where it was configured to be installed: the messages still come.
TEST_F(Mail2renLanguageTest, WithoutProc) {
  ProcessOptions options;
  options.environment = {std::string("LD_PRELOAD=") + SHIM_PATH, "QUELTA_SHIM=no-proc",
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
  ProcessResult result = Mail2ren({"-o", dir / "out.ren", dir / "missing"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, EndsWith(" " + dir / "missing" + ": " + Reason(ENOENT) + "\n"));
}

TEST_F(Mail2renLanguageTest, HelpAndUsageInEnglishUnderC) {
  ProcessResult help = Run({"--help"}, {"LC_ALL=C"});
  EXPECT_THAT(help.out, StartsWith("Usage: mail2ren [OPTION]..."));
  ProcessResult usage = Run({"-o", dir / "out.ren"}, {"LC_ALL=C"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "mail2ren: no mail files given\nTry 'mail2ren --help' for more information.\n");
}

// Under a Japanese locale --help and the usage errors are Japanese as the
// other messages are, every option of the English help still in it.
TEST_F(Mail2renLanguageTest, HelpAndUsageInJapanese) {
  std::string english = Run({"--help"}, {"LC_ALL=C"}).out;
  std::string japanese = Run({"--help"}, {"LC_ALL=ja_JP.UTF-8"}).out;
  EXPECT_THAT(japanese, StartsWith("使い方: mail2ren [OPTION]..."));
  for (size_t at = english.find("\n  "); at != std::string::npos;
       at = english.find("\n  ", at + 1)) {
    std::string line = english.substr(at + 1, english.find('\n', at + 1) - at - 1);
    std::string option = line.substr(0, line.find("   ", 2));
    if (line.starts_with("  -") || line.starts_with("      --")) {
      EXPECT_THAT(japanese, HasSubstr("\n" + option)) << option;
    }
  }
  ProcessResult usage = Run({"-o", dir / "out.ren"}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "mail2ren: メールファイルが指定されていません\n"
            "詳しくは 'mail2ren --help' を実行してください。\n");
}

// getopt's complaints, --version and the progress line speak the language
// of every other message, not English alone.
TEST_F(Mail2renLanguageTest, OptionErrorsInTheUsersLanguage) {
  struct Case {
    std::vector<std::string> args;
    std::string english;
    std::string japanese;
  };
  const Case cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'", "オプション '--bogus' を認識できません"},
      {{"--bogus=1", "a"},
       "unrecognized option '--bogus=1'",
       "オプション '--bogus=1' を認識できません"},
      {{"a", "--output"},
       "option '--output' requires an argument",
       "オプション '--output' には引数が必要です"},
      {{"--output=x", "--out"},
       "option '--output' requires an argument",
       "オプション '--output' には引数が必要です"},
      {{"--charset"},
       "option '--charset' requires an argument",
       "オプション '--charset' には引数が必要です"},
      {{"-o"}, "option requires an argument -- 'o'", "オプションには引数が必要です -- 'o'"},
      {{"--quiet", "-qT"},
       "option requires an argument -- 'T'",
       "オプションには引数が必要です -- 'T'"},
      {{"--quiet=yes"},
       "option '--quiet' doesn't allow an argument",
       "オプション '--quiet' は引数をとりません"},
      {{"--output=x", "--nu=", "a"},
       "option '--null' doesn't allow an argument",
       "オプション '--null' は引数をとりません"},
      {{"--mbox=1"},
       "option '--mbox' doesn't allow an argument",
       "オプション '--mbox' は引数をとりません"},
      {{"--n"},
       "option '--n' is ambiguous; possibilities: '--no-file-name' '--null'",
       "オプション '--n' は曖昧です。候補: '--no-file-name' '--null'"},
      {{"-c"}, "invalid option -- 'c'", "無効なオプション -- 'c'"},
      {{"--quiet", "-qcq"}, "invalid option -- 'c'", "無効なオプション -- 'c'"},
  };
  for (const Case& c : cases) {
    for (const auto& [locale, problem, tryHelp] :
         {std::tuple{"C", c.english, "Try 'mail2ren --help' for more information."},
          std::tuple{"ja_JP.UTF-8", c.japanese,
                     "詳しくは 'mail2ren --help' を実行してください。"}}) {
      ProcessResult result = Run(c.args, {std::string("LC_ALL=") + locale});
      EXPECT_EQ(result.status, 2) << c.english;
      EXPECT_EQ(result.err, "mail2ren: " + problem + "\n" + tryHelp + "\n") << locale;
    }
  }
}

TEST_F(Mail2renLanguageTest, VersionInTheUsersLanguage) {
  const std::pair<const char*, std::string> cases[] = {
      {"C",
       "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
       "This is free software: you are free to change and redistribute it.\n"
       "There is NO WARRANTY, to the extent permitted by law.\n"},
      {"ja_JP.UTF-8",
       "ライセンス: MIT <https://spdx.org/licenses/MIT.html>\n"
       "これはフリーソフトウェアです: 自由に変更し、再配布できます。\n"
       "法律の許す限り、何の保証もありません。\n"},
  };
  for (const auto& [locale, license] : cases) {
    ProcessResult result = Run({"--version"}, {std::string("LC_ALL=") + locale});
    EXPECT_EQ(result.status, 0);
    // The program's name and version, and who holds the copyright, as they are.
    EXPECT_THAT(result.out, StartsWith("mail2ren (quelta-letter) 1.05\n"
                                       "Copyright (C) 2026 The quelta-letter authors\n" +
                                       license))
        << locale;
  }
}

TEST_F(Mail2renLanguageTest, ProgressInTheUsersLanguage) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"C", "mails/s", "通/秒"},
      {"ja_JP.UTF-8", "通/秒", "mails/s"},
  };
  for (const auto& [locale, rate, other] : cases) {
    std::string shown = ShownOnTerminal({"-o", dir / "out.ren", dir / "mail"}, locale);
    // Drawn as the run begins, then full when it ends.
    EXPECT_THAT(shown,
                MatchesRegex(".*\r\\[#{30}\\] 1/1 100% [0-9]+ " + std::string(rate) + " \r?\n"));
    EXPECT_THAT(shown, Not(HasSubstr(other))) << locale;
  }
}

}  // namespace
