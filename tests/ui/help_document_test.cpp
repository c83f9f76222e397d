// SPDX-License-Identifier: MIT
#include "ui/help_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <filesystem>

#include "tests/test_files.h"
#include "ui/help_file_path.h"
#include "ui/rtf_reader.h"

namespace {

using namespace std::string_literals;

// Qt's plain text has '\n' both for a paragraph end and for a line break inside a paragraph, so
// comparisons through this cannot tell \par from \line.
QString Text(const QTextDocument& doc) { return doc.toPlainText(); }

// The character format at the first occurrence of text.
QTextCharFormat FormatAt(QTextDocument& doc, const QString& text) {
  QTextCursor found = doc.find(text);
  // A miss is only recorded and the function goes on, so the format returned after one means
  // nothing. The search ignores case and also matches inside longer words, so the text looked for
  // must occur first where it is meant.
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor at(&doc);
  // charFormat() describes the character before the cursor, hence the step past the first one. In
  // "plain bold", "bold" starts at 6: at 7 the format is that of its 'b', at 6 it would be that of
  // the space.
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat();
}

TEST(HelpFilePath, ReplacesOrAddsTheExtension) {
  // Only a dot inside the last name starts an extension: the one in the folder q.v1 and the one
  // that opens .hidden do not, so there the suffix is added instead of replacing anything.
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/quelta-letter", "/usr/bin/quelta-letter.RTF"},
      {"C:\\tools\\prog.exe", "C:\\tools\\prog.RTF"},
      {"/opt/q.v1/prog", "/opt/q.v1/prog.RTF"},
      {"/home/u/.hidden", "/home/u/.hidden.RTF"},
      {"/x/prog.bin", "/x/prog.RTF"},
  };
  for (const auto& [program, help] : cases) EXPECT_EQ(HelpFilePath(program), help) << program;
}

// A program in bin/, as built (document beside it) or installed (under share/).
TEST(FindHelpFile, BesideTheProgramFirstThenInstalledData) {
  TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_directories(dir / "share/quelta-letter");
  const std::string program = dir / "bin/quelta-letter";
  const std::string beside = dir / "bin/quelta-letter.RTF";
  // The ".." stays in the expected path because paths are compared as text, not resolved.
  const std::string installed = dir / "bin/../share/quelta-letter/quelta-letter.RTF";

  // The order of the steps matters: the installed document is written first to show the fallback,
  // then the one beside, so that both exist when precedence is checked.
  EXPECT_EQ(FindHelpFile(program), beside) << "neither: the error names the place beside";
  WriteFile(installed, "{\\rtf1 installed}");
  EXPECT_EQ(FindHelpFile(program), installed);
  WriteFile(beside, "{\\rtf1 beside}");
  EXPECT_EQ(FindHelpFile(program), beside);
}

// Run by scripts/build-deb on the unpacked package: the installed program
// finds the installed document, and it reads as the help.
TEST(InstalledHelp, FoundUnderShareAndRead) {
  const char* root = std::getenv("INSTALLED_ROOT");
  if (root == nullptr) GTEST_SKIP() << "for an unpacked package only";
  const std::string program = std::string(root) + "/usr/bin/quelta-letter";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  const std::string help = FindHelpFile(program);
  EXPECT_EQ(help, std::string(root) + "/usr/bin/../share/quelta-letter/quelta-letter.RTF");
  QTextDocument doc;
  ASSERT_TRUE(LoadHelpDocument(ReadFile(help), doc));
  // LoadHelpDocument also accepts text that is not RTF, so its success alone says little, and a
  // word of the content is looked for too.
  EXPECT_TRUE(Text(doc).contains(QStringLiteral("mail2ren"))) << Text(doc).toStdString();
}

TEST(ReadRtf, TextParagraphsAndEscapes) {
  const std::pair<std::string, QString> cases[] = {
      {R"({\rtf1 Hello\par World})", "Hello\nWorld"},
      {R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
      {R"({\rtf1 \{braces\} and \\ slash})", "{braces} and \\ slash"},
      {"{\\rtf1 one\r\ntwo}", "onetwo"},
      {R"({\rtf1 caf\'e9})", QString::fromUtf8("café")},
      {R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", QString::fromUtf8("日本")},
      {R"({\rtf1{\fonttbl{\f1\fcharset128 Gothic;}}\f1 \'82\'a0})", QString::fromUtf8("あ")},
      {R"({\rtf1 \u26085?\u26412? end})", QString::fromUtf8("日本 end")},
      {R"({\rtf1\uc2 \u-3913??x})", QString(QChar(0xF0B7)) + "x"},
      {R"({\rtf1\uc1 \u26085\'3f!})", QString::fromUtf8("日!")},
      {R"({\rtf1{\info{\title T}}{\*\unknown x}{\stylesheet{s}}{\pict 0a0b}Body})", "Body"},
      {R"({\rtf1 a}trailing garbage)", "a"},
      // What word processors and converters write.
      {R"({\rtf1\trowd\cellx1000\cellx2000 \intbl A\cell B\cell\row after})", "A\tB\nafter"},
      {R"({\rtf1 \intbl{\pard A\par}\cell{\pard B\par}\cell\row after\par})", "A\tB\nafter"},
      {R"({\rtf1 \bullet \emdash\endash\lquote x\rquote \ldblquote y\rdblquote})",
       QString::fromUtf8("•—–‘x’“y”")},
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset128 G;}}\'82\'a0})", QString::fromUtf8("あ")},
      {R"({\rtf1 shown{\v hidden} again\v x\v0 y})", "shown againy"},
      {R"({\rtf1 a\page b\sect c})", "a\nb\nc"},
      {R"({\rtf1\uc1 x\u8212\emdash y})", QString::fromUtf8("x—y")},
      {R"({\rtf1 {\uc2 \u26085??}\u26412?x})", QString::fromUtf8("日本x")},
      {"{\\rtf1 a{\\*\\pict\\bin4 {{{{}b}", "ab"},
      {R"({\rtf1\ansi\ansicpg1251 \'c4\'e0})", QString::fromUtf8("Да")},
      {R"({\rtf1{\fonttbl{\f1\fcharset134 S;}}\f1 \'d6\'d0})", QString::fromUtf8("中")},
      {R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset0 A;}}\f0 caf\'e9})",
       QString::fromUtf8("café")},
  };
  for (const auto& [rtf, text] : cases) {
    QTextDocument doc;
    // A refused case ends the whole test, while a wrong text below lets the remaining cases run.
    ASSERT_TRUE(ReadRtf(rtf, doc)) << rtf;
    EXPECT_EQ(Text(doc), text) << rtf;
  }
}

TEST(ReadRtf, CharacterFormats) {
  QTextDocument doc;
  ASSERT_TRUE(ReadRtf(
      R"({\rtf1{\colortbl;\red255\green0\blue0;}plain {\b bold} {\i\ul both}\ul0 {\fs40 big}{\cf1 red} after})",
      doc));
  EXPECT_EQ(FormatAt(doc, "plain").fontWeight(), QFont::Normal);
  EXPECT_EQ(FormatAt(doc, "bold").fontWeight(), QFont::Bold);
  EXPECT_TRUE(FormatAt(doc, "both").fontItalic());
  EXPECT_TRUE(FormatAt(doc, "both").fontUnderline());
  // \fs counts half points, so \fs40 is 20 points.
  EXPECT_DOUBLE_EQ(FormatAt(doc, "big").fontPointSize(), 20.0);
  // The first semicolon of the table closes the empty entry 0, which makes red entry 1.
  EXPECT_EQ(FormatAt(doc, "red").foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(doc, "after").fontWeight(), QFont::Normal) << "groups restore the format";
}

// \line breaks a line inside its paragraph; \plain ends every format; \cfN
// is the Nth colour of the table.
TEST(ReadRtf, LinesPlainAndColours) {
  QTextDocument doc;
  ASSERT_TRUE(ReadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                      R"(a\line b \b\i\ul fmt\plain plain {\cf2 blue}})",
                      doc));
  // One block shows that \line did not start a new paragraph, which the plain text could not show.
  EXPECT_EQ(doc.blockCount(), 1);
  EXPECT_EQ(FormatAt(doc, "fmt").fontWeight(), QFont::Bold);
  QTextCharFormat plain = FormatAt(doc, "plain");
  EXPECT_EQ(plain.fontWeight(), QFont::Normal);
  EXPECT_FALSE(plain.fontItalic());
  EXPECT_FALSE(plain.fontUnderline());
  EXPECT_EQ(FormatAt(doc, "blue").foreground().color(), QColor(0, 0, 255));
}

// Documents saved by LibreOffice Writer and by pandoc from the same text
// (tests/fixtures/rtf/source.*): heading, formats, a list, a table, a link,
// Japanese text and an emoji.
TEST(ReadRtf, DocumentsFromWordProcessors) {
  const QString body = QString::fromUtf8(
      "見出し Heading\n太字 bold, 斜体 italic and 下線 underline.\n•\t項目一 first\n"
      "•\t項目二 second\n");
  // The emoji takes two UTF-16 units in a QString, and both must arrive in order. As the text must
  // end here, a trailing paragraph end may not leave an empty line.
  const QString after = QString::fromUtf8("表の後の段落 after the table. リンク link 😀");
  for (const char* name : {"libreoffice.rtf", "pandoc.rtf"}) {
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(ReadFile(FixturePath(std::string("rtf/") + name)), doc)) << name;
    QString text = Text(doc);
    EXPECT_TRUE(text.startsWith(body)) << name << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\nセルA\tセルB\nセルC\tセルD\n"))) << name;
    EXPECT_TRUE(text.endsWith(after)) << name << "\n" << text.toStdString();
    EXPECT_EQ(FormatAt(doc, "bold").fontWeight(), QFont::Bold) << name;
    EXPECT_TRUE(FormatAt(doc, "italic").fontItalic()) << name;
    EXPECT_TRUE(FormatAt(doc, "underline").fontUnderline()) << name;
    // The list comes after the formatted paragraph, so this catches bold running on into it.
    EXPECT_EQ(FormatAt(doc, "first").fontWeight(), QFont::Normal) << name;
  }
}

TEST(ReadRtf, RejectsWhatIsNotWellFormedRtf) {
  // The last two are balanced: one is refused for its 300 nested groups, the other for a control
  // word of 100 letters.
  const std::string cases[] = {
      "plain text",
      R"({\rtf1 never closed)",
      R"({\rtf1 cut escape\'4)",
      R"({\rtf1 bad escape\'zz})",
      R"({\rtf1 ends with a backslash\)",
      std::string(300, '{').insert(1, "\\rtf1") + std::string(300, '}'),
      R"({\rtf1 )" + std::string(100, 'a') + "word" + "\\" + std::string(100, 'x') + "}",
  };
  for (const std::string& rtf : cases) {
    QTextDocument doc;
    EXPECT_FALSE(ReadRtf(rtf, doc)) << rtf.substr(0, 60);
  }
}

TEST(ReadRtf, HugeNumbersAreCutNotOverflowed) {
  QTextDocument doc;
  ASSERT_TRUE(
      ReadRtf(R"({\rtf1\fs99999999999999999999 a\u-99999999999999999 b\uc999999999999 c})", doc));
  EXPECT_TRUE(Text(doc).startsWith("a"));
}

TEST(LoadHelpDocument, PlainTextIsUtf8OrShiftJis) {
  // UTF-8 has to be tried first, since the bytes of its 日本 also decode as Shift-JIS, to other
  // characters. 0x93 cannot start a UTF-8 character, so the third case goes on to Shift-JIS. The
  // last opens like RTF but is refused by ReadRtf, and its source is then shown as plain text.
  const std::pair<std::string, QString> cases[] = {
      {"line one\r\nline two\rthree\nfour", "line one\nline two\nthree\nfour"},
      {"\xe6\x97\xa5\xe6\x9c\xac UTF-8", QString::fromUtf8("日本 UTF-8")},
      {"\x93\xfa\x96\x7b Shift-JIS", QString::fromUtf8("日本 Shift-JIS")},
      {R"({\rtf1 unbalanced)", R"({\rtf1 unbalanced)"},
  };
  for (const auto& [bytes, text] : cases) {
    QTextDocument doc;
    ASSERT_TRUE(LoadHelpDocument(bytes, doc)) << bytes;
    EXPECT_EQ(Text(doc), text) << bytes;
  }
}

TEST(LoadHelpDocument, RejectsBytesThatAreNeitherUtf8NorShiftJis) {
  QTextDocument doc;
  // 0x80 cannot start a character in either encoding, and 0xff and 0xfe occur in neither.
  EXPECT_FALSE(LoadHelpDocument("\x80\xff\xfe\xa0\x85", doc));
}

}  // namespace
