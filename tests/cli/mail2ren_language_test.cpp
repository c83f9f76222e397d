// SPDX-License-Identifier: MIT
// mail2ren speaks the user's language: English by default and under C and
// en_*, the Japanese texts under ja_* in the locale's character set, with the
// C library's reason in the same locale.
#include <iconv.h>

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/mail2ren_runner.h"
#include "tests/test_files.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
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

}  // namespace
