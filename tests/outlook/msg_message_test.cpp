// SPDX-License-Identifier: MIT
#include "outlook/msg_message.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "outlook/lzfu.h"
#include "outlook/mime_text.h"
#include "outlook/outlook_record_maker.h"
#include "outlook/rtf_body.h"
#include "tests/test_files.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Tests how Outlook messages become mail text, from the smallest pieces up: unpacking compressed
// RTF, recovering HTML or plain text from it, forming header and body text, rebuilding whole
// messages, and handing the result to an inner record maker. Inputs are either spelled out in the
// test or read from fixture files on disk. Failures take two shapes throughout: an empty optional
// when the input is not of the kind asked for, and an exception whose text is compared when it is
// of that kind but broken. The last tests wrap a recording maker to see what is passed on.
std::string Made(const std::string& name) { return ReadFile(FixturePath("outlook/made/" + name)); }
std::string Fixture(const std::string& name) { return ReadFile(FixturePath("outlook/" + name)); }

// Lowest byte first, as the RTF header stores its numbers: the cast to char keeps only the low
// eight bits of each shift, so 10 becomes 0a 00 00 00.
std::string Le32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(value >> (8 * i));
  return bytes;
}

// The worked example of MS-OXRTFCP: literals and references, one of them
// reaching back into the dictionary's first bytes.
TEST(DecompressRtf, ReadsTheDocumentedExample) {
  // The first field, 0x2d, is 45: the stream's 49 bytes less the field's own four. The second,
  // 0x2b, is 43, the length of the text expected below with its line end.
  const unsigned char example[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a,
                                   0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00,
                                   0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a,
                                   0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77,
                                   0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  // The length is given because the header holds zero bytes, at which a plain C string would end.
  std::string stream(reinterpret_cast<const char*>(example), sizeof example);
  EXPECT_EQ(DecompressRtf(stream), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  // The raw size bounds the text, whatever the references would give.
  std::string shorter = stream;
  // Bytes 4 to 7 are the raw size. Set to 10, it stops the output after "{\rtf1\ans", in the
  // middle of a control word.
  shorter.replace(4, 4, Le32(10));
  EXPECT_EQ(DecompressRtf(shorter), "{\\rtf1\\ans");
}

TEST(DecompressRtf, StoredTextIsTakenAsItIs) {
  std::string text = "{\\rtf1 plain}";
  // The first size counts the twelve header bytes that follow it as well as the text, the second
  // the text alone: 25 and 13 for these 13 characters.
  std::string stream = Le32(12 + text.size()) + Le32(text.size()) + "MELA" + Le32(0) + text;
  EXPECT_EQ(DecompressRtf(stream), text);
}

TEST(DecompressRtf, RefusesHeadersThatLie) {
  struct Case {
    std::string stream;
    const char* reason;
  };
  // The first stream ends before a 16-byte header is complete. The others have a whole header with
  // one bad field each, so that the reason can only come from that field.
  const Case cases[] = {
      {"LZFu", "shorter than its header"},
      {Le32(4) + Le32(10) + "LZFu" + Le32(0), "size shorter than its header"},
      {Le32(12) + Le32(kMaxRtfBytes + 1) + "LZFu" + Le32(0), "more than 64 MiB"},
      {Le32(12) + Le32(10) + "ZIP!" + Le32(0), "unknown kind"},
  };
  for (const Case& c : cases) {
    try {
      DecompressRtf(c.stream);
      // Reached only when nothing was thrown. The try block stands in place of EXPECT_THROW
      // because the error's text is compared too.
      ADD_FAILURE() << c.reason;
    } catch (const MsgError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason));
    }
  }
  // Exactly the most allowed is no lie.
  EXPECT_NO_THROW(DecompressRtf(Le32(12) + Le32(kMaxRtfBytes) + "LZFu" + Le32(0)));
}

TEST(HtmlInRtf, GivesBackTheWrappedHtml) {
  struct Case {
    const char* rtf;
    const char* html;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}Hi\\htmlrtf\\par\\htmlrtf0 {\\*\\htmltag72 "
       "</p>}}",
       "<p>Hi</p>"},
      // \htmlrtf text stands for nothing; an \htmltag inside it still counts.
      {"{\\rtf1\\fromhtml1 \\htmlrtf {\\b bold}{\\*\\htmltag4 <b>}\\htmlrtf0 x}", "<b>x"},
      // Escapes in the code page; \uN with its replacement passed over.
      {"{\\rtf1\\ansi\\ansicpg932\\fromhtml1 \\'93\\'fa\\u26412?\\{\\}\\\\}", "日本{}\\"},
      {"{\\rtf1\\fromhtml1 {\\fonttbl{\\f0 Arial;}}{\\*\\mhtmltag4 <b x>}{\\*\\htmltag4 <b>}a\\tab "
       "b}",
       "<b>a\tb"},
      {"{\\rtf1\\fromhtml1 a\\par b\\line c}", "a\r\nb\r\nc"},
      // A backslash before a line end is a paragraph; other symbols (an
      // optional hyphen) are nothing.
      {"{\\rtf1\\fromhtml1 a\\-b\\\nc\\\rd}", "ab\r\nc\r\nd"},
      {"{\\rtf1\\fromhtml1 \\uc2\\u26085\\'93\\'fa.}", "日."},
      // Hex digits of either case; what is no escape stays text.
      {"{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\'E9\\'e9 a\\'zzb\\'G1}", "éé azzbG1"},
  };
  for (const Case& c : cases) {
    auto html = HtmlInRtf(c.rtf);
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(html.has_value()) << c.rtf;
    EXPECT_EQ(*html, c.html) << c.rtf;
  }
  EXPECT_FALSE(HtmlInRtf("{\\rtf1\\ansi plain}").has_value());
  // The mark counts within the document's first 1024 bytes.
  EXPECT_TRUE(HtmlInRtf("{\\rtf1 " + std::string(1017, 'x') + "\\fromhtml1}").has_value());
  // The text before the mark is 7 bytes plus the filler, so the mark starts at offset 1024 in the
  // line above and at 1025 here; that one byte changes the answer.
  EXPECT_FALSE(HtmlInRtf("{\\rtf1 " + std::string(1018, 'x') + "\\fromhtml1}").has_value());
  // A backslash that ends the bytes ends the reading: what lies past the
  // end is never read.
  std::string cut = "{\\rtf1\\fromhtml1 ab\\{";
  // The view leaves out the final brace, but the brace is still in the string's memory. A reader
  // that went one byte too far would take it for an escaped brace and give "ab{".
  EXPECT_EQ(HtmlInRtf(std::string_view(cut).substr(0, cut.size() - 1)), "ab");
}

TEST(TextOfRtf, ParagraphsAreLines) {
  EXPECT_EQ(TextOfRtf("{\\rtf1\\ansi one\\par two\\line three}"), "one\r\ntwo\r\nthree");
}

TEST(MimeText, HeaderText) {
  EXPECT_EQ(HeaderText("Plain subject"), "Plain subject");
  EXPECT_EQ(HeaderText("会議"), "=?UTF-8?B?5Lya6K2w?=");
  // All ASCII, yet encoded: a bare line feed would break the header line.
  EXPECT_EQ(HeaderText("a\nb"), "=?UTF-8?B?YQpi?=");
  // Long text: several words, each of whole characters and at most 75 bytes.
  std::string long_text;
  // 40 times 9 bytes is 360, which at 45 bytes a word makes the eight words counted at the end.
  for (int i = 0; i < 40; ++i) long_text += "日本語";
  std::string encoded = HeaderText(long_text);
  size_t words = 0;
  for (size_t at = 0; at < encoded.size();) {
    size_t end = encoded.find("\r\n ", at);
    std::string word = encoded.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_LE(word.size(), 75u);
    EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
    // 45 bytes: 15 characters of three bytes, 60 of base64.
    if (end != std::string::npos) {
      // Ten characters of opening, 60 of base64 and two of closing. One more three-byte character
      // would need 64 of base64 and make 76, over the limit of 75.
      EXPECT_EQ(word.size(), 72u);
    }
    ++words;
    // Steps over the line end and the space that folds the header, three bytes in all.
    at = end == std::string::npos ? encoded.size() : end + 3;
  }
  EXPECT_EQ(words, 8u);
}

TEST(MimeText, Mailbox) {
  struct Case {
    const char* name;
    const char* address;
    const char* mailbox;
  };
  // A name equal to the address is dropped. A comma, quote or full stop puts the name in quotes,
  // with inner quotes escaped; a name outside ASCII becomes an encoded word and gets no quotes.
  const Case cases[] = {
      {"Ann", "ann@example.org", "Ann <ann@example.org>"},
      {"", "ann@example.org", "ann@example.org"},
      {"ann@example.org", "ann@example.org", "ann@example.org"},
      {"Ann", "", "Ann"},
      {"Example, Ann", "a@x.org", "\"Example, Ann\" <a@x.org>"},
      {"A \"B\" C.", "a@x.org", "\"A \\\"B\\\" C.\" <a@x.org>"},
      {"太郎", "t@x.jp", "=?UTF-8?B?5aSq6YOO?= <t@x.jp>"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Mailbox(c.name, c.address), c.mailbox) << c.name;
}

TEST(MimeText, MailDate) {
  struct Case {
    uint64_t filetime;
    const char* date;
  };
  // File times count units of 100 nanoseconds from 1601, so a second is ten million of them and
  // kEpoch is the start of 1970.
  constexpr uint64_t kSecond = 10000000, kEpoch = 116444736000000000ULL;
  // Both ends of the range are tried: one unit before 1970 and the first second of the year 10000
  // give an empty date, while their neighbours inside the range give a full one.
  const Case cases[] = {
      {kEpoch, "Thu, 1 Jan 1970 00:00:00 +0000"},
      {kEpoch - 1, ""},
      {kEpoch + 951782400 * kSecond + 59 * kSecond, "Tue, 29 Feb 2000 00:00:59 +0000"},
      {kEpoch + 1796634000 * kSecond, "Mon, 7 Dec 2026 09:00:00 +0000"},
      {kEpoch + 253402300799 * kSecond, "Fri, 31 Dec 9999 23:59:59 +0000"},
      {kEpoch + 253402300800 * kSecond, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MailDate(c.filetime), c.date) << c.filetime;
}

TEST(MimeText, LinesAndParameters) {
  // The length 13 takes in the zero byte in the middle and the one that ends the literal; both are
  // dropped. The closing "\n\r" is two line ends, not one.
  EXPECT_EQ(CrlfText(std::string_view("a\nb\rc\r\nd\0e\n\r", 13)), "a\r\nb\r\nc\r\nde\r\n\r\n");
  EXPECT_EQ(Base64Lines(""), "");
  EXPECT_EQ(Base64Lines("ab"), "YWI=\r\n");
  std::string line;
  // 57 bytes are 19 groups of three and fill a line of 76 characters exactly; the 58th byte starts
  // a second line.
  for (int i = 0; i < 19; ++i) line += "eHh4";
  EXPECT_EQ(Base64Lines(std::string(57, 'x')), line + "\r\n");
  EXPECT_EQ(Base64Lines(std::string(58, 'x')), line + "\r\neA==\r\n");
  EXPECT_EQ(Parameter("name", "a \"b\".txt"), "name=\"a \\\"b\\\".txt\"");
  EXPECT_EQ(Parameter("filename", "議事 録.txt"),
            "filename*=UTF-8''%E8%AD%B0%E4%BA%8B%20%E9%8C%B2.txt");
}

// Messages made by tests/outlook/make_fixtures.py: what the rebuilt
// message must hold, and must not.
TEST(MessageOfMsg, RebuildsTheMessage) {
  struct Case {
    const char* file;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  };
  // Many of the expected pieces span several header lines, so they check the order of the lines
  // and the blank line before the body, not just that each is present.
  const Case cases[] = {
      {"made/japanese_unicode.msg",
       {"From: =?UTF-8?B?5bGx55SwIOWkqumDjg==?= <taro@example.jp>\r\n",
        "Date: Mon, 7 Dec 2026 09:00:00 +0000\r\n",
        "To: =?UTF-8?B?5L2Q6JekIOiKseWtkA==?= <hanako@example.jp>\r\n",
        "Cc: =?UTF-8?B?6Yi05pyoIOS4gOmDjg==?= <ichiro@example.jp>\r\n",
        "Message-ID: <20261207090000.1234@example.jp>\r\nIn-Reply-To: <20261130.99@example.jp>\r\n"
        "References: <20261129.1@example.jp> <20261130.99@example.jp>\r\n",
        "Content-Type: multipart/alternative", "来週の会議は火曜日の十時からです。\r\n",
        "<b>火曜日</b>",
        "Content-Type: text/plain; name*=UTF-8''%E8%AD%B0%E4%BA%8B%E9%8C%B2.txt\r\n",
        "6K2w5LqL6YyyDQrkuIDjgIHkuojnrpcNCg==\r\n"},
       {"/O=", "GIJIRO"}},
      {"made/rtf_html.msg",
       {"Content-Type: text/html; charset=utf-8",
        "\r\n\r\n<html><body><p>Café menu</p><p>Soup {of the day}</p></body></html>"},
       {"text/plain", "htmlrtf", "multipart"}},
      {"made/rtf_plain.msg",
       {"Content-Type: text/plain; charset=utf-8", "Plain RTF body\r\nSecond paragraph with 日本"},
       {"text/html", "\\par"}},
      {"made/embedded.msg",
       {"Content-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"level 1.msg\"",
        "Subject: Level 3\r\n", "Words of level 3."},
       {"Level 4"}},
      {"made/note.msg", {"Subject: Buy milk\r\n", "Buy milk on the way home"}, {}},
      {"made/lying_property_sizes.msg", {"Subject: Lying sizes\r\n", "\r\n\r\nSizes lie"}, {}},
      {"made/twelve_kib_attachment.msg",
       {"Content-Type: application/octet-stream; name=\"report.bin\"\r\nContent-Disposition: "
        "attachment; "
        "filename=\"report.bin\"\r\nContent-Transfer-Encoding: base64\r\nContent-ID: "
        "<report@example.org>\r\n\r\nAAECAwQF",
        // An attachment storage with nothing in it is an attachment still.
        "Content-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n--"},
       {}},
      // Real items of other classes, from POI's test data: their fields
      // come first in the text.
      {"poi/msgClassAppointment.msg",
       {"\r\n\r\nLocation: under lazy dog\r\nStart: Tue, 28 Feb 2017 18:30:00 +0000\r\n"
        "End: Tue, 28 Feb 2017 19:00:00 +0000\r\n\r\nThis is a meeting"},
       {}},
      {"poi/msgClassTask.msg",
       {"\r\n\r\nStart: Sun, 19 Feb 2017 00:00:00 +0000\r\nDue: Fri, 10 Mar 2017 00:00:00 "
        "+0000\r\n\r\n"
        "Quick brown fox must"},
       {"End:"}},
      {"poi/msgClassContact.msg",
       {"\r\n\r\nName: Dr Quick Brown Fox Jr\r\nCompany: Fence Co\r\nTitle: Jumper\r\n",
        "Mobile phone: (456) 789-0123\r\n", "E-mail: quickbrown@gmail.com\r\n\r\nThis was one"},
       {"Work address"}},
      {"poi/msgClassStickyNote.msg",
       {"Subject: This is a note about the quick brown fox\r\n", "8bit\r\n\r\nThis is a note"},
       {"Start:", "From:"}},
      // A mail: no fields, its transport headers without the line before
      // them that is no field.
      {"poi/outlook_30_msg.msg",
       {"x-mimeole: Produced By Microsoft Exchange V6.5\r\n",
        "MIME-Version: 1.0\r\nContent-Type: multipart/alternative"},
       {"Microsoft Mail Internet Headers", "Start:"}},
  };
  for (const Case& c : cases) {
    std::optional<std::string> message = MessageOfMsg(Fixture(c.file));
    ASSERT_TRUE(message.has_value()) << c.file;
    for (const std::string& text : c.holds) EXPECT_THAT(*message, HasSubstr(text)) << c.file;
    for (const std::string& text : c.lacks) EXPECT_THAT(*message, Not(HasSubstr(text))) << c.file;
    // Strings in these files may carry zero bytes; none may reach the rebuilt text.
    EXPECT_EQ(message->find('\0'), std::string::npos) << c.file;
  }
}

// Saved without Unicode on a Japanese system (CP932 strings, ISO-2022-JP
// HTML, only PR_INTERNET_CPID 50220 to say so), the message says the same.
TEST(MessageOfMsg, AnsiTwinGivesTheSameMessage) {
  // This compares two optionals, and two empty ones would be equal as well; that the Unicode file
  // does give a message is asserted in the test above.
  EXPECT_EQ(MessageOfMsg(Made("japanese_ansi.msg")), MessageOfMsg(Made("japanese_unicode.msg")));
}

TEST(MessageOfMsg, RefusesBrokenFiles) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // The stream named in two of the reasons holds an attachment's data. The 64 MiB reason is the
  // one DecompressRtf gives, here surfacing through the whole message.
  const Case cases[] = {
      {"truncated.msg", "broken compound file"},
      {"fat_loop.msg", "runs past the end of the file (__substg1.0_37010102)"},
      {"stream_past_end.msg", "runs past the end of the file (__substg1.0_37010102)"},
      {"stream_size_lies.msg", "broken compound file"},
      {"rtf_claims_gigabyte.msg", "more than 64 MiB"},
      {"nested_too_deep.msg", "nested too deeply"},
  };
  for (const Case& c : cases) {
    try {
      MessageOfMsg(Made(c.file));
      ADD_FAILURE() << c.file;
    } catch (const MsgError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason)) << c.file;
    }
  }
}

// Bytes that are no Outlook message give an empty result, so a caller can treat them as something
// else. The last case keeps the full 512-byte compound file header and loses what it points to,
// which makes it a broken message and an exception.
TEST(MessageOfMsg, OtherBytesAreNoMessage) {
  EXPECT_FALSE(MessageOfMsg("Subject: hi\r\n\r\nbody").has_value());
  EXPECT_FALSE(MessageOfMsg("").has_value());
  EXPECT_FALSE(MessageOfMsg(Made("not_a_message.cfb")).has_value());
  EXPECT_THROW(MessageOfMsg(Made("japanese_unicode.msg").substr(0, 600)), MsgError);
}

// What the inner maker is handed.
class Recorder : public RecordMaker {
 public:
  // The bytes are copied out by their size, zero bytes included, because the buffer is released
  // with the parameter when the call ends.
  void AppendRecord(const std::string& name, FileBytes bytes, LineList&) override {
    seen.push_back(name + "|" + std::string(bytes.data.get(), bytes.size));
  }
  void Finish(LineList&) override { finished = true; }
  std::vector<std::string> seen;
  bool finished = false;
};

// The buffer has no terminating zero; only the size tells where the data ends.
FileBytes Bytes(const std::string& text) {
  FileBytes bytes;
  bytes.data = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), bytes.data.get());
  bytes.size = text.size();
  return bytes;
}

TEST(OutlookRecordMaker, HandsOnTheMessageInsteadOfTheFile) {
  auto recorder = std::make_unique<Recorder>();
  // Taken before the move below, which empties the pointer. The recorder then belongs to the
  // maker, so the reference holds as long as the maker lives.
  Recorder& seen = *recorder;
  OutlookRecordMaker maker(std::move(recorder));
  LineList out;
  std::string other = Made("not_a_message.cfb");
  maker.AppendRecord("a.eml", Bytes("Subject: a\r\n\r\nA"), out);
  // The name does not end in .msg, yet the message is rebuilt: the content decides, not the name.
  // The compound file after it is no message and must arrive byte for byte.
  maker.AppendRecord("b.wml", Bytes(Made("note.msg")), out);
  maker.AppendRecord("c.doc", Bytes(other), out);
  maker.Finish(out);
  ASSERT_EQ(seen.seen.size(), 3u);
  EXPECT_EQ(seen.seen[0], "a.eml|Subject: a\r\n\r\nA");
  EXPECT_EQ(seen.seen[1], "b.wml|" + *MessageOfMsg(Made("note.msg")));
  EXPECT_EQ(seen.seen[2], "c.doc|" + other);
  EXPECT_TRUE(seen.finished);
}

TEST(OutlookRecordMaker, BrokenMessageIsAnInputError) {
  OutlookRecordMaker maker(std::make_unique<Recorder>());
  LineList out;
  try {
    // The MsgError has to come out as an InputOpenError that carries the record's own name, folder
    // included, with the original reason inside its text.
    maker.AppendRecord("dir/cut.msg", Bytes(Made("truncated.msg")), out);
    ADD_FAILURE();
  } catch (const InputOpenError& error) {
    EXPECT_EQ(error.path(), "dir/cut.msg");
    EXPECT_THAT(error.reason(), HasSubstr("not a readable Outlook message: broken compound file"));
  }
}

}  // namespace
