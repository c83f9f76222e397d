// SPDX-License-Identifier: MIT
// Outlook's winmail.dat in a decoded mail: each file inside gets its line,
// the body inside stands in for an empty one, a broken one says why.
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mime/mime_record_maker.h"
#include "tests/test_files.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Part {
  std::string bytes;
  std::string type;
  std::string name;
};

std::string Base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// A mail of a text part (none when body is null), then the parts.
std::string Mail(const char* body, const std::vector<Part>& parts) {
  std::string mail =
      "From: a@example.jp\nSubject: s\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
  if (body != nullptr) mail += std::string("--b\nContent-Type: text/plain\n\n") + body + "\n";
  for (const Part& p : parts) {
    mail += "--b\nContent-Type: " + p.type + "\nContent-Disposition: attachment; filename=\"" +
            p.name + "\"\nContent-Transfer-Encoding: base64\n\n" + Base64(p.bytes) + "\n";
  }
  return mail + "--b--\n";
}

// The decoded record's text after the mail's header section (its first
// empty line), lines joined by LF.
std::string Text(const std::string& mail) {
  ConversionOptions options;
  MimeRecordMaker maker(options, "UTF-8");
  FileBytes bytes{std::make_unique<char[]>(mail.size()), mail.size()};
  std::memcpy(bytes.data.get(), mail.data(), mail.size());
  LineList out;
  maker.AppendRecord("m.eml", std::move(bytes), out);
  maker.Finish(out);
  std::string text;
  for (size_t i = 0; i < out.Count(); ++i) text += std::string(out[i]) + "\n";
  return text.substr(text.find("\n\n") + 2);
}

std::string Tnef(const std::string& name) { return ReadFile(FixturePath("tnef/" + name)); }

TEST(TnefMail, EachFileInsideGetsItsLine) {
  std::string winmail = Tnef("ytnef/winmail.dat");
  const std::string inside =
      "[添付ファイル] zappa_av1.jpg (application/octet-stream, 2937 bytes)\n"
      "[添付ファイル] bookmark.htm (application/octet-stream, 85805 bytes)\n#E\n\n";
  struct Case {
    const char* type;
    const char* name;
  };
  // Known by its type, or by the name where a mailer lost the type.
  const Case cases[] = {
      {"application/ms-tnef", "winmail.dat"},
      {"application/vnd.ms-tnef", "message.dat"},
      {"application/octet-stream", "WINMAIL.DAT"},
      {"Application/MS-TNEF; name=\"winmail.dat\"", "att00001.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::string type(c.type);
    type = type.substr(0, type.find(';'));
    EXPECT_EQ(Text(Mail("see attached", {{winmail, c.type, c.name}})),
              "see attached\n[添付ファイル] " + std::string(c.name) + " (" + type +
                  ", 98184 bytes)\n" + inside);
  }
  // Another .dat is only a file.
  EXPECT_EQ(Text(Mail("x", {{winmail, "application/octet-stream", "other.dat"}})),
            "x\n[添付ファイル] other.dat (application/octet-stream, 98184 bytes)\n#E\n\n");
}

TEST(TnefMail, TheBodyInsideStandsInForAnEmptyOne) {
  std::string sound = Tnef("bad/sound.tnef");
  const std::string files =
      "[添付ファイル] 報告書.txt (text/plain, 6 bytes)\n"
      "[添付ファイル] data.bin (application/octet-stream, 3 bytes)\n#E\n\n";
  const std::string line = "[添付ファイル] winmail.dat (application/ms-tnef, 356 bytes)\n";
  EXPECT_EQ(Text(Mail(nullptr, {{sound, "application/ms-tnef", "winmail.dat"}})),
            line + "本文です。\n" + files);
  // White space is no body.
  EXPECT_EQ(Text(Mail(" \n", {{sound, "application/ms-tnef", "winmail.dat"}})),
            " \n" + line + "本文です。\n" + files);
  EXPECT_EQ(Text(Mail("own words", {{sound, "application/ms-tnef", "winmail.dat"}})),
            "own words\n" + line + files);
  // HTML inside, as an HTML body is read.
  std::string html =
      Text(Mail(nullptr, {{Tnef("tnef/body.tnef"), "application/ms-tnef", "winmail.dat"}}));
  EXPECT_THAT(html, HasSubstr("\nTHE BILL OF RIGHTS\nAmendments 1-10 of the Constitution\n"));
  EXPECT_THAT(html, Not(HasSubstr("<DIV>")));
  // RTF alone is read only with the attached documents' reader: here the
  // line alone.
  EXPECT_EQ(Text(Mail(nullptr, {{Tnef("ytnef/rtf.tnef"), "application/ms-tnef", "winmail.dat"}})),
            "[添付ファイル] winmail.dat (application/ms-tnef, 2445 bytes)\n#E\n\n");
  // 8-bit text in the internet code page's Windows one.
  EXPECT_THAT(Text(Mail(nullptr, {{Tnef("bad/internet_codepage.tnef"), "application/ms-tnef",
                                   "winmail.dat"}})),
              HasSubstr(" bytes)\n本文\n#E"));
  // Text in the message's code page (1251).
  EXPECT_THAT(
      Text(Mail(nullptr, {{Tnef("tnef/triples.tnef"), "application/ms-tnef", "winmail.dat"}})),
      HasSubstr("\nSample description\n"));
}

// An attached mail's body is its own: its winmail.dat looks at it alone,
// and the outer mail's after it at the outer one.
TEST(TnefMail, EachMessageHasABodyOfItsOwn) {
  std::string sound = Base64(Tnef("bad/sound.tnef"));
  auto inner = [&sound](const char* body) {
    return std::string(
               "--b\nContent-Type: message/rfc822\n\nSubject: inner\nMIME-Version: 1.0\n"
               "Content-Type: multipart/mixed; boundary=\"i\"\n\n--i\nContent-Type: "
               "text/plain\n\n") +
           body +
           "\n--i\nContent-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n" +
           sound + "\n--i--\n";
  };
  std::string head =
      "Subject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n";
  std::string outerText = "--b\nContent-Type: text/plain\n\nouter words\n";
  // The outer mail has words, the inner one none.
  std::string text = Text(head + outerText + inner("") + "--b--\n");
  EXPECT_THAT(text, HasSubstr("outer words\n"));
  EXPECT_THAT(text, HasSubstr("本文です。\n"));
  // The inner one has words, the outer one none: the outer winmail.dat's
  // body stands in after it.
  std::string outerTnef =
      "--b\nContent-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n" + sound +
      "\n";
  text = Text(head + inner("inner words") + outerTnef + "--b--\n");
  size_t innerWords = text.find("inner words\n");
  ASSERT_NE(innerWords, std::string::npos);
  EXPECT_EQ(text.find("本文です。"), text.rfind("本文です。"));
  EXPECT_GT(text.find("本文です。"), innerWords);
}

TEST(TnefMail, AttachedMessagesInsideGiveTheirSubjectsAndFiles) {
  std::string text =
      Text(Mail("x", {{Tnef("bad/deep.tnef"), "application/ms-tnef", "winmail.dat"}}));
  EXPECT_THAT(text, HasSubstr("[添付ファイル] level1.txt (application/octet-stream, 7 bytes)\n"
                              "[添付ファイル] (message/rfc822, 2373 bytes)\n"
                              "Subject: level 2\n"
                              "body of level 2\n"
                              "[添付ファイル] level2.txt (application/octet-stream, 7 bytes)\n"));
  EXPECT_THAT(text, HasSubstr("Subject: level 9\nbody of level 9\n[添付ファイル] level9.txt"));
  // The outer mail has words of its own.
  EXPECT_THAT(text, Not(HasSubstr("body of level 1")));
  EXPECT_THAT(
      text,
      HasSubstr(
          "[添付ファイル] (message/rfc822, 615 bytes)\n"
          "[添付ファイルの中身を読み切れません: 添付されたメッセージの入れ子が深すぎます]\n"));
}

TEST(TnefMail, ABrokenOneSaysWhyAndNothingElseIsLost) {
  struct Case {
    const char* file;
    const char* inside;  // what follows the winmail.dat line
  };
  const Case cases[] = {
      {"bad/cut.tnef",
       "本文です。\n[添付ファイル] 報告書.txt (text/plain, 6 bytes)\n"
       "[添付ファイル] data.bin (application/octet-stream, 0 bytes)\n"
       "[添付ファイルの中身を読み切れません: TNEF が途中で切れています]\n"},
      {"bad/not_tnef.tnef", "[添付ファイルの中身を読み切れません: TNEF ではありません]\n"},
      // A declared type with line breaks stays on its line.
      {"bad/broken_type.tnef",
       "本文です。\n[添付ファイル] 報告書.txt (text/plain, 6 bytes)\n"
       "[添付ファイル] data.bin (text/plain  #E , 3 bytes)\n"},
      {"bad/lying_value_length.tnef",
       "本文です。\n[添付ファイル] REPORT.TXT (application/octet-stream, 6 bytes)\n"
       "[添付ファイル] data.bin (application/octet-stream, 3 bytes)\n"
       "[添付ファイルの中身を読み切れません: TNEF のプロパティが壊れています]\n"},
  };
  Part after{"after", "text/plain", "after.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string bytes = Tnef(c.file);
    EXPECT_EQ(Text(Mail(nullptr, {{bytes, "application/ms-tnef", "winmail.dat"}, after})),
              "[添付ファイル] winmail.dat (application/ms-tnef, " + std::to_string(bytes.size()) +
                  " bytes)\n" + c.inside +
                  "[添付ファイル] after.txt (text/plain, 5 bytes)\n#E\n\n");
  }
}

}  // namespace
