// SPDX-License-Identifier: MIT
// The words of attachments in the record (--attachment-text).
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "conversion/platform/cores.h"
#include "extract/shared_document_reader.h"
#include "mime/decoding_record_maker.h"
#include "mime/mime_record_maker.h"
#include "tests/test_files.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Fixture(const std::string& name) {
  return ReadFile(FixturePath("attachments/" + name));
}

struct Attachment {
  std::string bytes;
  std::string type;  // the Content-Type value
  std::string name;
};

// A mail with a short text, then the attachments in base64.
std::string Mail(const std::vector<Attachment>& attachments) {
  std::string mail =
      "From: a@example.jp\nSubject: s\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nbody\n";
  for (const Attachment& a : attachments) {
    gchar* base64 =
        g_base64_encode(reinterpret_cast<const guchar*>(a.bytes.data()), a.bytes.size());
    mail += "--b\nContent-Type: " + a.type + "\nContent-Disposition: attachment; filename=\"" +
            a.name + "\"\nContent-Transfer-Encoding: base64\n\n" + base64 + "\n";
    g_free(base64);
  }
  return mail + "--b--\n";
}

AttachmentTextOptions Options(const char* helper = EXTRACT_PATH, size_t limit = 1 << 20) {
  AttachmentTextOptions options;
  options.enabled = true;
  options.limit = limit;
  options.helper = helper;
  options.timeout = std::chrono::seconds(5);
  return options;
}

FileBytes Bytes(const std::string& mail) {
  FileBytes bytes{std::make_unique<char[]>(mail.size()), mail.size()};
  std::memcpy(bytes.data.get(), mail.data(), mail.size());
  return bytes;
}

// Records of mails made by maker, as a run makes them (the maker may hold
// a record back until the next mail or the end), lines joined by LF.
std::string Made(RecordMaker& maker, const std::vector<std::string>& mails) {
  LineList out;
  for (const std::string& mail : mails) maker.AppendRecord("m.eml", Bytes(mail), out);
  maker.Finish(out);
  std::string text;
  for (size_t i = 0; i < out.Count(); ++i) text += std::string(out[i]) + "\n";
  return text;
}

// The records one decoder makes.
std::string Records(const std::vector<std::string>& mails, const AttachmentTextOptions& attachments,
                    const std::string& charset = "UTF-8") {
  ConversionOptions options;  // the maker keeps a reference
  MimeRecordMaker maker(options, charset, attachments);
  return Made(maker, mails);
}

// The body of the record from the attachment lines on.
std::string Text(const std::string& mail, const AttachmentTextOptions& attachments = Options(),
                 const std::string& charset = "UTF-8") {
  std::string text = Records({mail}, attachments, charset);
  size_t body = text.find("\nbody\n");
  return body == std::string::npos ? text : text.substr(body + 6);
}

std::string Line(const Attachment& a) {
  std::string type = a.type.substr(0, a.type.find(';'));
  return "[添付ファイル] " + a.name + " (" + type + ", " + std::to_string(a.bytes.size()) +
         " bytes)\n";
}

// Each kind of attachment: the text after its line, or the reason.
TEST(AttachmentText, EachFormatGivesItsText) {
  struct Case {
    const char* fixture;
    const char* type;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"japanese.pdf", "application/pdf", "見積.pdf",
       "見積書\n合計金額は十二万円です。\n\n二頁目の文字\n"},
      // Known by its bytes whatever it is called.
      {"japanese.pdf", "application/octet-stream", "scan.bin",
       "見積書\n合計金額は十二万円です。\n\n二頁目の文字\n"},
      {"table.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
       "議事録.docx", "議事録\n出席者は次のとおり。\n氏名\t部署\n山田\t営業部\n以上 \t<終>\n"},
      // Sheets in the workbook's order, shared, inline and formula strings,
      // a phonetic reading left out.
      {"two_sheets.xlsx", "application/octet-stream", "在庫.xlsx",
       "在庫\n品名\t数量\nりんご\t12\n合計\t12\n売上\n品名\t金額\nみかん\t1200\n"},
      {"slides.pptx", "application/vnd.ms-powerpoint", "s.pptx",
       "新製品の紹介\n発売は四月\n第二部\nまとめ\n"},
      {"letter.odt", "application/vnd.oasis.opendocument.text", "l.odt",
       "案内状\n会場は本館三階 です。\t以上\nDoors open at ten.\n日時\t十日\n場所\t本館\n"},
      // Shift_JIS escapes under \ansicpg932, \uN words, the title not text.
      {"memo.rtf", "application/rtf", "memo.rtf", "見積書\nTotal 3 items\n日本\n"},
      {"memo.rtf", "application/octet-stream", "memo.doc", "見積書\nTotal 3 items\n日本\n"},
      {"memo_sjis.txt", "text/plain; charset=Shift_JIS", "memo.txt",
       "社内メモ\n # 見出しではない\n"},
      {"memo_sjis.txt", "application/octet-stream", "memo.txt", "社内メモ\n # 見出しではない\n"},
      {"encrypted.pdf", "application/pdf", "e.pdf",
       "[添付ファイルの文字を取り出せません: パスワードで保護されています]\n"},
      {"truncated.docx", "application/octet-stream", "t.docx",
       "[添付ファイルの文字を取り出せません: 壊れた zip です]\n"},
      {"bomb.docx", "application/octet-stream", "bomb.docx",
       "[添付ファイルの文字を取り出せません: 展開すると大きすぎます]\n"},
      // Words beside the body: headers, footers, notes, comments.
      {"asides.docx", "application/octet-stream", "a.docx",
       "本文です。\n枠の中\n社外秘\n左端\t一頁\n脚注の言葉\n確認済み\n"},
      {"notes.pptx", "application/octet-stream", "n.pptx",
       "新製品の紹介\n発売は四月\n価格は未定と話す\n第二部\nまとめ\n"},
      // Packages laid out otherwise: found by their relationships and
      // namespaces, never by fixed places and prefixes.
      {"package.xlsx", "application/octet-stream", "p.xlsx",
       "名簿\n氏名\n佐藤\n2021/1/1\t2021年1月1日 12:00\tTRUE\t1234.5\n"},
      {"late_mimetype.odt", "application/octet-stream", "l.odt",
       "本文の段落\n頁の見出し\n頁の脚\n"},
      {"manifest_only.ods", "application/octet-stream", "m.ods", "集計\n値\n頁の見出し\n頁の脚\n"},
      // A node past 10 MB is read in the confined reader too; entity
      // bombs are not.
      {"big_attribute.ods", "application/octet-stream", "b.ods", "図\n写真の説明\n"},
      {"laughs.docx", "application/octet-stream", "l.docx",
       "[添付ファイルの文字を取り出せません: XML が壊れています]\n"},
      // A PDF read by its crop box, words crossing it whole.
      {"cropped_0.pdf", "application/pdf", "c.pdf", "three\n"},
      // No words: always a reason.
      {"protected.docx", "application/octet-stream", "p.docx",
       "[添付ファイルの文字を取り出せません: パスワードで保護されています]\n"},
      {"blank.pdf", "application/pdf", "b.pdf",
       "[添付ファイルの文字を取り出せません: 文字がありません]\n"},
      {"no_pages.pdf", "application/pdf", "n.pdf",
       "[添付ファイルの文字を取り出せません: ページを読めません]\n"},
  };
  for (const Case& c : cases) {
    Attachment a{Fixture(c.fixture), c.type, c.name};
    EXPECT_EQ(Text(Mail({a})), Line(a) + c.text + "#E\n\n") << c.fixture << " as " << c.type;
  }
}

// The files inside Outlook's winmail.dat are read as attachments are: a
// real one from the tnef command's test data, holding a PDF, an HTML page
// and a Word 97 document (which has no reader: its line only).
TEST(AttachmentText, FilesInsideWinmailDatGiveTheirWords) {
  std::string tnef = ReadFile(FixturePath("tnef/tnef/MAPI_ATTACH_DATA_OBJ.tnef"));
  std::string text = Text(Mail({{tnef, "application/ms-tnef", "winmail.dat"}}));
  EXPECT_THAT(text, HasSubstr("[添付ファイル] VIA_Nytt_1402.doc (application/octet-stream, 61952 "
                              "bytes)\n[添付ファイル] VIA_Nytt_1402.pdf"));
  EXPECT_THAT(text, HasSubstr("[添付ファイル] VIA_Nytt_1402.pdf (application/octet-stream, 213685 "
                              "bytes)\nVIA Nytt 14 - 2002\n"));
  EXPECT_THAT(text, HasSubstr("VIA Flyspesialisten ønsker den nye konkurransesituasjonen"));
  EXPECT_THAT(text, HasSubstr("[添付ファイル] VIA_Nytt_14021.htm (application/octet-stream, 68919 "
                              "bytes)\n"));
  size_t page = text.find("VIA_Nytt_14021.htm");
  EXPECT_NE(text.find("Konkurranse skaper dynamikk", page), std::string::npos);
  // A mail whose only body is the RTF inside: read by the confined reader.
  std::string rtf = ReadFile(FixturePath("tnef/ytnef/rtf.tnef"));
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(rtf.data()), rtf.size());
  std::string mail =
      "From: a@example.jp\nSubject: s\nMIME-Version: 1.0\nContent-Type: application/ms-tnef\n"
      "Content-Transfer-Encoding: base64\n\n";
  mail += base64;
  g_free(base64);
  std::string record = Records({mail}, Options());
  EXPECT_THAT(record, HasSubstr("(application/ms-tnef, 2445 bytes)\n\naafgag'alga'kgk\n"));
  EXPECT_THAT(record, HasSubstr("\nrgtad\nadfhadhadhb\n-- Greg\nGreg Allen\n"));
}

// Attachments of no text kind, or that only claim one, give the line only.
TEST(AttachmentText, OtherAttachmentsGiveTheLineOnly) {
  const Attachment cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "image/png", "p.png"},
      {std::string("PK\x03\x04\x14\0\0\0", 8) + "plain archive", "application/zip", "a.zip"},
      {"not a pdf at all", "application/pdf", "fake.pdf"},
      {"plain words", "application/octet-stream", "data.bin"},
      {std::string("binary\0text", 11), "text/plain", "nul.txt"},
  };
  for (const Attachment& a : cases) {
    EXPECT_EQ(Text(Mail({a})), Line(a) + "#E\n\n") << a.name;
  }
}

TEST(AttachmentText, HtmlAttachmentsAsHtmlBodies) {
  Attachment a{"<html><body><p>一行目</p><p>二 &amp; 三</p></body></html>",
               "text/html; charset=UTF-8", "page.html"};
  EXPECT_EQ(Text(Mail({a})), Line(a) + "一行目\n二 & 三\n#E\n\n");
}

// Without --attachment-text the line only, and no child is asked.
TEST(AttachmentText, OffByDefault) {
  Attachment a{Fixture("table.docx"), "application/octet-stream", "t.docx"};
  AttachmentTextOptions off = Options("/nonexistent");
  off.enabled = false;
  EXPECT_EQ(Text(Mail({a}), off), Line(a) + "#E\n\n");
}

// The limit counts bytes of the text as the record holds it and never cuts
// a character; a cut is marked, also where folding lines (a PDF's pages
// apart by form feeds) shortened what the reader kept.
TEST(AttachmentText, LimitCutsAtACharacter) {
  struct Case {
    Attachment attachment;
    size_t limit;
    const char* text;
  };
  const Attachment docx{Fixture("table.docx"), "application/octet-stream", "t.docx"};
  const Attachment text{"12345\n", "text/plain", "n.txt"};
  const Attachment pdf{Fixture("japanese.pdf"), "application/pdf", "j.pdf"};
  const Case cases[] = {
      {docx, 8, "議事\n[…]\n"},
      {docx, 10, "議事録\n[…]\n"},
      {text, 6, "12345\n"},
      {text, 5, "12345\n[…]\n"},
      {pdf, 55, "見積書\n合計金額は十二万円です。\n\n二頁\n[…]\n"},
      {pdf, 65, "見積書\n合計金額は十二万円です。\n\n二頁目の文\n[…]\n"},
      // The text ends with its last page's empty line: 68 bytes.
      {pdf, 67, "見積書\n合計金額は十二万円です。\n\n二頁目の文字\n[…]\n"},
      {pdf, 68, "見積書\n合計金額は十二万円です。\n\n二頁目の文字\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Mail({c.attachment}), Options(EXTRACT_PATH, c.limit)),
              Line(c.attachment) + c.text + "#E\n\n")
        << c.attachment.name << " to " << c.limit;
  }
}

// The text is written in the output charset and escaped like every line of
// the body: a tag-like line gets its space after the conversion.
TEST(AttachmentText, OutputCharsetAndEscapes) {
  Attachment a{"＃Kwide\n#S\nend\n", "text/plain; charset=UTF-8", "tags.txt"};
  std::string text = Text(Mail({a}), Options(), "ASCII//TRANSLIT");
  EXPECT_THAT(text, HasSubstr("\n #Kwide\n #S\nend\n#E\n"));
  Attachment sjis{Fixture("memo_sjis.txt"), "text/plain; charset=Shift_JIS", "memo.txt"};
  EXPECT_THAT(Text(Mail({sjis}), Options(), "CP932"),
              HasSubstr(Fixture("memo_sjis.txt").substr(0, 8)));
}

// A child that fails gives its reason; the attachments after it still give
// their words, from a new child.
TEST(AttachmentText, AFailedChildDoesNotStopTheRecord) {
  Attachment loop{"%PDF-1.4 hostile:loop", "application/pdf", "loop.pdf"};
  Attachment crash{"%PDF-1.4 hostile:crash", "application/pdf", "crash.pdf"};
  Attachment docx{Fixture("table.docx"), "application/octet-stream", "t.docx"};
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(1);
  std::string text = Text(Mail({loop, crash, docx}), options);
  EXPECT_EQ(text,
            Line(loop) + "[添付ファイルの文字を取り出せません: 時間切れです]\n" + Line(crash) +
                "[添付ファイルの文字を取り出せません: 異常終了しました (シグナル 6)]\n" +
                Line(docx) +
                "議事録\n出席者は次のとおり。\n氏名\t部署\n山田\t営業部\n以上 \t<終>\n#E\n\n");
}

// A mail's documents share a time: once it is spent, the mail's documents
// still to be read say so at once, without a child, and the next mail has a
// time of its own.
TEST(AttachmentText, AMailOfSlowDocumentsKeepsToItsTime) {
  Attachment loops[] = {{"%PDF-1.4 hostile:loop", "application/pdf", "1.pdf"},
                        {"%PDF-1.4 hostile:loop", "application/pdf", "2.pdf"},
                        {"%PDF-1.4 hostile:loop", "application/pdf", "3.pdf"}};
  Attachment docx{Fixture("table.docx"), "application/octet-stream", "t.docx"};
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(2);
  options.mailTimeout = std::chrono::seconds(3);
  options.children = 1;
  std::string records =
      Records({Mail({loops[0], loops[1], loops[2], docx}), Mail({docx})}, options);
  const std::string spent =
      "[添付ファイルの文字を取り出せません: このメールに使える時間 (3 秒) を使い切りました]\n";
  EXPECT_THAT(
      records,
      HasSubstr(Line(loops[0]) + "[添付ファイルの文字を取り出せません: 時間切れです]\n" +
                Line(loops[1]) + spent + Line(loops[2]) + spent + Line(docx) + spent + "#E\n"));
  EXPECT_THAT(records, HasSubstr(Line(docx) + "議事録\n"));
}

// One of each way a document ends: out of time (the hostile helper spins
// on it), read by the child, text read at once, RTF.
std::vector<Attachment> MixedDocuments() {
  return {
      {"%PDF-1.4 hostile:loop", "application/pdf", "slow.pdf"},
      {Fixture("table.docx"), "application/octet-stream", "t.docx"},
      {Fixture("japanese.pdf"), "application/pdf", "j.pdf"},
      {"plain words", "text/plain", "p.txt"},
      {Fixture("memo.rtf"), "application/rtf", "m.rtf"},
  };
}

// Children finish in any order; records keep the mails' order, each with
// its own attachments' words, as one child reading them in turn gives.
TEST(AttachmentText, ChildrenReadingAtOnceKeepTheRecordsInOrder) {
  const std::vector<Attachment> documents = MixedDocuments();
  std::vector<std::string> mails;
  for (const Attachment& a : documents) mails.push_back(Mail({a, documents[1]}));
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(1);
  options.children = 1;
  std::string inTurn = Records(mails, options);
  options.children = 3;
  EXPECT_EQ(Records(mails, options), inTurn);
  size_t at = 0;
  for (const Attachment& a : documents) {
    size_t line = inTurn.find(Line(a), at);
    ASSERT_NE(line, std::string::npos) << a.name;
    at = line + 1;
  }
  EXPECT_THAT(inTurn, HasSubstr(Line(documents[0]) +
                                "[添付ファイルの文字を取り出せません: 時間切れです]\n"));
  EXPECT_THAT(inTurn, HasSubstr(Line(documents[4]) + "見積書\n"));
}

// The children of this process (of any of its threads) that are not yet
// ended, and of them those that have used the processor: those that took a
// document and read it.
struct ChildCount {
  int live = 0;
  int spinning = 0;
};

ChildCount Children() {
  ChildCount count;
  std::filesystem::path tasks = "/proc/self/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream children(task.path() / "children");
    for (std::string child; children >> child;) {
      std::ifstream stat("/proc/" + child + "/stat");
      std::string fields((std::istreambuf_iterator<char>(stat)), {});
      // After the name in parentheses: state and 10 more fields, then utime.
      std::istringstream rest(fields.substr(fields.rfind(')') + 2));
      std::string state;
      std::string field;
      rest >> state;
      for (int i = 0; i < 11 && rest >> field; ++i) {
      }
      if (state.empty() || state == "Z" || state == "X") continue;
      ++count.live;
      if (!field.empty() && field != "0") ++count.spinning;
    }
  }
  return count;
}

// Waits until count children spin, as the hostile helper does on its
// document; false if they do not within a generous time.
bool WaitForSpinningChildren(int count) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Children().spinning < count) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A maker that ends with documents still being read (a run that failed)
// stops its children at once rather than waiting out their time.
TEST(AttachmentText, EndingWhileChildrenReadDoesNotWait) {
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(120);
  auto start = std::chrono::steady_clock::now();
  {
    ConversionOptions conversion;
    MimeRecordMaker maker(conversion, "UTF-8", options);
    LineList out;
    std::string mail = Mail({{"%PDF-1.4 hostile:loop", "application/pdf", "slow.pdf"},
                             {"%PDF-1.4 hostile:loop", "application/pdf", "slow2.pdf"},
                             {"%PDF-1.4 hostile:loop", "application/pdf", "slow3.pdf"}});
    maker.AppendRecord("m.eml", Bytes(mail), out);
    EXPECT_EQ(out.Count(), 0u) << "the record is held until the next mail";
    EXPECT_TRUE(WaitForSpinningChildren(2)) << "the children never took their documents";
    start = std::chrono::steady_clock::now();
  }
  // Far below the children's own CPU limit, which would end them in time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A run that fails while decoding threads wait for their mails' documents
// ends at once, as one decoder does: the children are stopped before the
// threads are joined.
TEST(AttachmentText, ARunEndingWhileThreadsWaitForDocumentsDoesNotWait) {
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(120);
  auto start = std::chrono::steady_clock::now();
  {
    ConversionOptions conversion;
    std::unique_ptr<RecordMaker> maker = DecodingRecordMaker(conversion, "UTF-8", options);
    LineList out;
    for (const char* name : {"1.pdf", "2.pdf", "3.pdf"}) {
      maker->AppendRecord("m.eml",
                          Bytes(Mail({{"%PDF-1.4 hostile:loop", "application/pdf", name}})), out);
    }
    EXPECT_TRUE(WaitForSpinningChildren(2)) << "the children never took their documents";
    start = std::chrono::steady_clock::now();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Decoding threads feed one pool: never more children at once than it has,
// and the records those of one decoder reading the documents in turn.
TEST(AttachmentText, DecodingThreadsShareOnePoolOfChildren) {
  if (UsableCores() < 2) GTEST_SKIP() << "one core: one decoding thread";
  const std::vector<Attachment> documents = MixedDocuments();
  std::vector<std::string> mails;
  for (int round = 0; round < 3; ++round) {
    for (const Attachment& a : documents) mails.push_back(Mail({a, documents[2]}));
  }
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(1);
  options.children = 1;
  std::string inTurn = Records(mails, options);

  std::atomic<bool> made = false;
  int most = 0;
  std::thread watch([&] {
    while (!made) {
      most = std::max(most, Children().live);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ConversionOptions conversion;
  std::string onEveryCore = Made(*DecodingRecordMaker(conversion, "UTF-8", options), mails);
  made = true;
  watch.join();
  EXPECT_EQ(onEveryCore, inTurn);
  EXPECT_EQ(most, 1);
}

// A decoder that ends with its documents still queued (its run failed)
// leaves the reader it shares sound: the answers it no longer waits for
// need nothing of it.
TEST(AttachmentText, ADecoderEndingBeforeItsAnswersLeavesTheSharedReaderSound) {
  Attachment loop{"%PDF-1.4 hostile:loop", "application/pdf", "slow.pdf"};
  Attachment docx{Fixture("table.docx"), "application/octet-stream", "t.docx"};
  AttachmentTextOptions options = Options(HOSTILE_EXTRACT_PATH);
  options.timeout = std::chrono::seconds(1);
  options.reader = std::make_shared<SharedDocumentReader>(options.helper, options.timeout, 1);
  {
    ConversionOptions conversion;
    MimeRecordMaker ended(conversion, "UTF-8", options);
    LineList out;
    ended.AppendRecord("m.eml", Bytes(Mail({loop, docx, docx})), out);
  }
  EXPECT_EQ(
      Text(Mail({docx}), options),
      Line(docx) + "議事録\n出席者は次のとおり。\n氏名\t部署\n山田\t営業部\n以上 \t<終>\n#E\n\n");
}

}  // namespace
