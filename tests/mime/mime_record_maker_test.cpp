// SPDX-License-Identifier: MIT
#include "mime/mime_record_maker.h"
#include "mime/charset.h"

#include <cstring>
#include <stdexcept>

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace {

// A GLib critical is a call GMime refused (a null where an object was due):
// a slip in the decoder, so the test fails at once.
class FatalCriticals : public ::testing::Environment {
 public:
  void SetUp() override { g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL); }
};
const auto* const kFatalCriticals = ::testing::AddGlobalTestEnvironment(new FatalCriticals);

using ::testing::HasSubstr;
using ::testing::Not;

FileBytes Bytes(std::string_view text) {
  FileBytes bytes{std::make_unique<char[]>(text.size()), text.size()};
  std::memcpy(bytes.data.get(), text.data(), text.size());
  return bytes;
}

// The record of one mail, lines joined by LF.
std::string Record(std::string_view mail, const std::string& charset = "UTF-8",
                   ConversionOptions options = {}, const std::string& name = "dir/mail.eml") {
  MimeRecordMaker maker(options, charset);
  LineList out;
  maker.AppendRecord(name, Bytes(mail), out);
  std::string text;
  for (size_t i = 0; i < out.Count(); ++i) text += std::string(out[i]) + "\n";
  return text;
}

std::string Fixture(const char* name) { return ReadFile(FixturePath(std::string("mime/") + name)); }

TEST(MimeRecordMaker, Iso2022JpMailGolden) {
  EXPECT_EQ(Record(Fixture("iso2022jp.eml")),
            "#S\n"
            "#KSubject: 会議の件\n"
            "#KFrom: 山田太郎 <taro@example.jp>\n"
            "#KDate: Mon, 7 Dec 2026 09:00:00 +0900\n"
            "#T 会議の件\n"
            "#W76\n"
            "#Fmail.eml\n"
            "Content-Type: text/plain; charset=\"iso-2022-jp\"\n"
            "MIME-Version: 1.0\n"
            "Content-Transfer-Encoding: 7bit\n"
            "Subject: 会議の件\n"
            "From: 山田太郎 <taro@example.jp>\n"
            "To: hanako@example.jp\n"
            "Date: Mon, 7 Dec 2026 09:00:00 +0900\n"
            "Message-ID: <1@example.jp>\n"
            "\n"
            "本日の会議は三時からです。\n"
            "資料を持ってきてください。\n"
            "#E\n"
            "\n");
}

TEST(MimeRecordMaker, HtmlOnlyMailGolden) {
  ConversionOptions options;
  options.recordFileName = false;
  EXPECT_EQ(Record(Fixture("html_only.eml"), "UTF-8", options),
            "#S\n#KSubject: HTML only\n#KFrom: html@example.jp\n#T HTML only\n#W76\n"
            "Content-Type: text/html; charset=\"iso-2022-jp\"\nMIME-Version: 1.0\n"
            "Content-Transfer-Encoding: 7bit\nSubject: HTML only\nFrom: html@example.jp\n\n"
            "見出し\n一行目\n二行目 & <三> あ\n項目A\n項目B\n  a  b\n  c\nセルA\tセルB\n"
            "#E\n\n");
}

// What each kind of mail gives: lines the record must hold, and must not.
TEST(MimeRecordMaker, DecodesEveryShapeOfMail) {
  struct Case {
    const char* fixture;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"utf8_base64.eml",
       {"#KSubject: Grüße — 日本\n", "#T Grüße — 日本\n", "\nこんにちは、世界。\n",
        "\n #タグのような行\n"},
       {"5pel5pys"}},
      {"qp_soft.eml",
       {"\nA long line that the mailer broke with soft line breaks, so that no line is longer "
        "than seventy-six characters, and café and naïve.\n"},
       {"=\n"}},
      {"alternative.eml", {"#T 代替\n", "\nプレーンテキスト版\n"}, {"HTML版"}},
      {"attachment_rfc2231.eml",
       {"\nPlease see the file.\n[添付ファイル] 会議資料.pdf (application/pdf, 265 bytes)\n"},
       {"PDF-1.4"}},
      // Outlook's winmail.dat: the files inside listed, the body inside for
      // the empty one.
      {"winmail.eml",
       {"\n[添付ファイル] winmail.dat (application/ms-tnef, 356 bytes)\n本文です。\n"
        "[添付ファイル] 報告書.txt (text/plain, 6 bytes)\n",
        "\n[添付ファイル] winmail.dat (application/ms-tnef, 98184 bytes)\n"
        "[添付ファイル] zappa_av1.jpg (application/octet-stream, 2937 bytes)\n"},
       {"eJ8+"}},
      {"forwarded.eml", {"\nSee below.\n", "\nSubject: 元のメール\n", "\n転送される本文\n"}, {}},
      {"sjis_header.eml",
       {"#KSubject: 請求書について\n", "#KFrom: 経理 <keiri@example.jp>\n",
        "\nお支払いをお願いします。\n"},
       {}},
      {"broken_base64.eml", {"\n壊れていない部分\n", "\ntruncated par\n"}, {}},
      {"unknown_charset.eml", {"\n未知の文字コード ① ～\n"}, {}},
  };
  for (const Case& c : cases) {
    std::string record = Record(Fixture(c.fixture));
    for (const std::string& line : c.present) EXPECT_THAT(record, HasSubstr(line)) << c.fixture;
    for (const std::string& text : c.absent) EXPECT_THAT(record, Not(HasSubstr(text))) << c.fixture;
  }
}

std::string NestedMultiparts(int depth) {
  std::string mail = "Subject: m\nContent-Type: multipart/mixed; boundary=b0\n\n";
  for (int i = 0; i < depth; ++i) {
    mail += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
            std::to_string(i + 1) + "\n\n";
  }
  mail += "--b" + std::to_string(depth) + "\nContent-Type: text/plain\n\ndeep words\n";
  for (int i = depth; i >= 0; --i) mail += "--b" + std::to_string(i) + "--\n";
  return mail;
}

// The deepest part in base64: its text shows only when the part is parsed.
std::string NestedMultiparts(int depth, const std::string& deepest) {
  std::string mail = NestedMultiparts(depth);
  const std::string plain = "Content-Type: text/plain\n\ndeep words\n";
  return mail.replace(mail.find(plain), plain.size(), deepest);
}

std::string NestedMessages(int depth) {
  std::string mail;
  for (int i = 0; i < depth; ++i) mail += "Subject: level\nContent-Type: message/rfc822\n\n";
  return mail + "Subject: inner\n\ndeep words\n";
}

// GMime's parser stops about 1,000 levels down; the text below must stay,
// as text, however deep.
TEST(MimeRecordMaker, KeepsTheTextOfDeeplyNestedParts) {
  for (const std::string& mail :
       {NestedMultiparts(10), NestedMultiparts(2500), NestedMultiparts(5000), NestedMessages(10),
        NestedMessages(600), NestedMessages(5000)}) {
    const std::string record = Record(mail);
    EXPECT_THAT(record, HasSubstr("\ndeep words\n")) << mail.size();
    EXPECT_THAT(record, Not(HasSubstr("[添付ファイル]"))) << mail.size();
  }
  // Below GMime's depth and above ours, parsed again: decoded, not flat.
  const std::string record = Record(NestedMultiparts(
      1500, "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nZGVlcCB3b3Jkcw==\n"));
  EXPECT_THAT(record, HasSubstr("\ndeep words\n"));
  EXPECT_THAT(record, Not(HasSubstr("ZGVlcCB3b3Jkcw==")));
}

// Mails written inline, each with what its record must hold and must not:
// one case for each way the decoding could slip.
TEST(MimeRecordMaker, DecodesWhatMailersWrite) {
  struct Case {
    const char* what;
    std::string mail;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"CR LF mail, folded field",
       "Subject: one\r\n two\r\n\tthree\r\nFrom: a@b\r\n\r\nbody\r\n",
       {"#KSubject: one two\tthree\n", "#T one two\tthree\n", "\nbody\n"},
       {"\r"}},
      {"us-ascii label over UTF-8 bytes",
       "Subject: x\nContent-Type: text/plain; charset=us-ascii\n\nnaïve 日本\n",
       {"\nnaïve 日本\n"},
       {"〓"}},
      {"iso-2022-jp label over Shift_JIS bytes",
       "Subject: x\nContent-Type: text/plain; charset=iso-2022-jp\n\n\x93\xfa\x96\x7b\x8c\xea\n",
       {"\n日本語\n"},
       {"〓"}},
      {"encoded word in a quoted display name",
       "Subject: x\nFrom: \"=?UTF-8?B?5bGx55Sw?=\" <a@b>\n\nbody\n",
       {"#KFrom: \"山田\" <a@b>\n"},
       {"=?UTF-8"}},
      {"encoded word right after text",
       "Subject: Re:=?UTF-8?B?5Lya6K2w?=\n\nbody\n",
       {"#T Re:会議\n"},
       {"=?UTF-8"}},
      {"style inside the body",
       "Subject: x\nContent-Type: text/html\n\n<html><body><style>p { color: red }</style>"
       "<p>shown</p><script>hidden()</script></body></html>\n",
       {"\nshown\n"},
       {"color", "hidden"}},
      {"text part marked as an attachment",
       "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "inline text\n--b\nContent-Type: text/plain; name=notes.txt\n"
       "Content-Disposition: attachment; filename=notes.txt\n\nattached words\n--b--\n",
       {"\ninline text\n[添付ファイル] notes.txt (text/plain, 14 bytes)\n"},
       {"attached words"}},
      {"subject split into padded words, GMime 3.2.13's fault",
       "Subject: =?ISO-2022-JP?B?GyRCMnE1RCROGyhC?=\n =?ISO-2022-JP?B?GyRCN28kSyREJCQkRhsoQg==?=\n"
       " =?ISO-2022-JP?B?GyRCJDQzTkcnGyhC?=\nFrom: =?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IHdvcmxk?= <h@w>"
       "\n\nbody\n",
       {"#T 会議の件についてご確認\n", "#KFrom: Hello world <h@w>\n"},
       {}},
      {"file name split into padded words",
       "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: application/pdf; name=\"=?UTF-8?B?5Lya6K2w?= =?UTF-8?B?6LOH5paZLnBkZg==?=\"\n"
       "Content-Disposition: attachment;\n filename*0*=UTF-8''%E4%BC%9A%E8%AD%B0;\n"
       " filename*1*=%E8%B3%87%E6%96%99.pdf\n\n%PDF\n--b\nContent-Type: application/pdf;\n"
       " name=\"=?UTF-8?B?5Lya6K2w?= =?UTF-8?B?6LOH5paZLnBkZg==?=\"\n\n%PDF\n--b--\n",
       {"\n[添付ファイル] 会議資料.pdf (application/pdf, 4 bytes)\n"
        "[添付ファイル] 会議資料.pdf (application/pdf, 4 bytes)\n"},
       {}},
      {"Outlook's label for Korean",
       "Subject: =?ks_c_5601-1987?B?yLjAxyDA2rfh?=\nContent-Type: text/plain; "
       "charset=\"ks_c_5601-1987\"\n\n\xbe\xc8\xb3\xe7\n",
       {"#T 회의 자료\n", "\n안녕\n"},
       {}},
      {"Latin-1 mail with raw 8-bit subject",
       "Subject: Forma\xe7\xe3o\nContent-Type: text/plain; charset=iso-8859-1\n\nol\xe1\n",
       {"#T Formação\n", "\nolá\n"},
       {}},
  };
  for (const Case& c : cases) {
    const std::string record = Record(c.mail);
    for (const std::string& text : c.present) EXPECT_THAT(record, HasSubstr(text)) << c.what;
    for (const std::string& text : c.absent) {
      EXPECT_THAT(record, Not(HasSubstr(text))) << c.what;
    }
  }
}

TEST(MimeRecordMaker, FieldsMatchWhateverTheirCaseFirstInTheHeaderOnly) {
  ConversionOptions options;
  options.includeCc = true;
  options.includeDate = false;
  const std::string record = Record(
      "SUBJECT: first\nsubject: second\ncc: =?UTF-8?B?5L2Q6Jek?= <s@x>\nFrom: a\n"
      " b\n\nFrom: in the body\nDate: in the body\n",
      "UTF-8", options);
  EXPECT_THAT(record, HasSubstr("#KSUBJECT: first\n#KFrom: a b\n#Kcc: 佐藤 <s@x>\n#T first\n"));
  EXPECT_THAT(record, Not(HasSubstr("#KDate")));
}

TEST(MimeRecordMaker, OutputCharsetAndCharactersItCannotHold) {
  const std::string mail = "Subject: Grüße 日本 😀\n\n#x\n";
  // CP932 has 〓 (0x81 0xAC) for what it lacks.
  EXPECT_THAT(Record(mail, "CP932"), HasSubstr("#T Gr\x81\xac\x81\xac"
                                               "e \x93\xfa\x96{ \x81\xac\n"));
  EXPECT_THAT(Record(mail, "CP932"), HasSubstr("\n #x\n"));
  // ISO-8859-1 has no 〓: "?" then.
  EXPECT_THAT(Record(mail, "ISO-8859-1"), HasSubstr("#T Gr\xfc\xdf"
                                                    "e ?? ?\n"));
  // Width text and file name go into the charset as well.
  ConversionOptions options;
  options.widthText = "８０";
  EXPECT_THAT(Record(mail, "EUC-JP", options, "/m/メール"),
              HasSubstr("#W\xa3\xb8\xa3\xb0\n#F\xa5\xe1\xa1\xbc\xa5\xeb\n"));
}

TEST(MimeRecordMaker, NotMimeOrBrokenNeverFails) {
  const std::string cases[] = {
      "",
      "no header at all, just text\n",
      "Subject: cut\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain",
      "Subject: x\nContent-Transfer-Encoding: base64\n\n@@@@====\n",
      std::string("Subject: nul\n\na\0b\n", 16),
  };
  for (const std::string& mail : cases) {
    std::string record = Record(mail);
    EXPECT_THAT(record, testing::StartsWith("#S\n")) << mail;
    EXPECT_THAT(record, testing::EndsWith("#E\n\n")) << mail;
  }
}

// Found by fuzzing: a line break hidden in an encoded word, and bytes that
// are no UTF-8 at all in a field name, must not break the record's lines.
TEST(MimeRecordMaker, DecodedBytesNeverSplitOrSwallowLines) {
  const std::string hidden = Record("Subject: =?UTF-8?B?YQpi?=\n\nx\n");
  EXPECT_THAT(hidden, HasSubstr("\n#KSubject: a b\n#T a b\n"));
  for (const char* charset : {"UTF-8", "CP932"}) {
    const std::string garbage = Record("/\xff\xfe\x80: v\n\nbody\n", charset);
    EXPECT_THAT(garbage, HasSubstr(": v\n\nbody\n#E\n")) << charset;
  }
  // A NUL decoded from an encoded word would cut the keyword line short.
  const std::string nul = Record("From: =?UTF-8?B?YQBi?= <a@b>\n\nx\n");
  EXPECT_THAT(nul, HasSubstr("\n#KFrom: a b <a@b>\n"));
}

// Found by fuzzing: a part of a broken multipart with a sequence past
// U+10FFFF, which glibc's iconv takes for UTF-8, still gives a valid UTF-8
// record: declared UTF-8 but none, it is read as other bytes that are no
// UTF-8 are, here as CP932 (a user-defined character, then 髄).
TEST(MimeRecordMaker, Utf8RecordIsValidWhateverTheMailHolds) {
  const std::string record = Record(Fixture("past_unicode_in_broken_multipart.eml"));
  EXPECT_TRUE(IsValidUtf8(record));
  EXPECT_THAT(record, HasSubstr("--XYZ\uE4E3髄tent-Type: text/\n"));
}

TEST(MimeRecordMaker, UnknownOrNonAsciiCharsetRefused) {
  ConversionOptions options;
  for (const char* charset :
       {"NO-SUCH-CHARSET", "UTF-16", "UTF-32", "ASCII//IGNORE", "CP932//TRANSLIT//ignore"}) {
    EXPECT_THROW(MimeRecordMaker(options, charset), std::invalid_argument) << charset;
  }
}

// ASCII//TRANSLIT writes the full-width "＃Ｅ" as "#E": a mail must not end
// its record early, or start one, through the conversion.
TEST(MimeRecordMaker, EscapesLinesAsWrittenInTheOutputCharset) {
  const std::string mail =
      "Subject: \xef\xbc\x83\xef\xbc\xa5\n\n\xef\xbc\x83\xef\xbc\xa5\n"
      "\xef\xbc\x83S\n\x1a\xef\xbc\x83K\nplain\n";
  EXPECT_EQ(Record(mail, "ASCII//TRANSLIT"),
            "#S\n#KSubject: #E\n#T #E\n#W76\n#Fmail.eml\nSubject: #E\n\n #E\n #S\n #K\n"
            "plain\n#E\n\n");
}

// A character ISO-2022-JP lacks between two it has: the replacement begins
// and ends in ASCII, so the converter must be in ASCII around it too, or the
// next kanji is read as ASCII.
TEST(MimeRecordMaker, Iso2022JpOutputAroundAReplacementStaysReadable) {
  const std::string record =
      Record("Subject: \xe6\x97\xa5\xf0\x9f\x98\x80\xe6\x9c\xac\n\nx\n", "ISO-2022-JP");
  EXPECT_THAT(record, HasSubstr("#T \x1b$BF|\".K\\\x1b(B\n"));
}

}  // namespace
