// SPDX-License-Identifier: MIT
// The document parsers run in this process, as the fuzzer runs them, so that
// the sanitized build sees what they leak or overrun per document; in use
// they run only in the confined child, whose leaks no one would see.
#include "extract/document_text.h"

#include <gtest/gtest.h>

#include "extract/extracted_text.h"
#include "extract/text_lines.h"
#include "extract/xml_text.h"
#include "tests/test_files.h"

namespace {

TEST(DocumentText, ReadsEachKindOfDocumentInProcess) {
  struct Case {
    const char* fixture;
    DocumentFormat format;
    const char* text;  // nullptr: cannot be read
  };
  // A PDF's pages end with a form feed, folded into one empty line.
  const Case cases[] = {
      {"japanese.pdf", DocumentFormat::kPdf,
       "見積書\n合計金額は十二万円です。\n\n二頁目の文字\n\n"},
      {"table.docx", DocumentFormat::kZip,
       "議事録\n出席者は次のとおり。\n氏名\t部署\n山田\t営業部\n以上 \t<終>\n"},
      {"slides.pptx", DocumentFormat::kZip, "新製品の紹介\n発売は四月\n第二部\nまとめ\n"},
      {"letter.odt", DocumentFormat::kZip,
       "案内状\n会場は本館三階 です。\t以上\nDoors open at ten.\n日時\t十日\n場所\t本館\n"},
      {"memo.rtf", DocumentFormat::kRtf, "見積書\nTotal 3 items\n日本\n"},
      // An entry that unpacks past the limit is closed before it is refused.
      {"bomb.docx", DocumentFormat::kZip, nullptr},
      {"truncated.docx", DocumentFormat::kZip, nullptr},
      {"encrypted.pdf", DocumentFormat::kPdf, nullptr},
      {"asides.docx", DocumentFormat::kZip,
       "本文です。\n枠の中\n社外秘\n左端\t一頁\n脚注の言葉\n確認済み\n"},
      {"package.xlsx", DocumentFormat::kZip,
       "名簿\n氏名\n佐藤\n2021/1/1\t2021年1月1日 12:00\tTRUE\t1234.5\n"},
      // Dates counted from 1904, as the workbook says.
      {"package_1904.xlsx", DocumentFormat::kZip,
       "名簿\n氏名\n佐藤\n2025/1/2\t2025年1月2日 12:00\tTRUE\t1234.5\n"},
      {"manifest_only.ods", DocumentFormat::kZip, "集計\n値\n頁の見出し\n頁の脚\n"},
      // poppler ends a page's text at a NUL: the page's words give the rest
      // (the NUL's own word up to it).
      {"nul.pdf", DocumentFormat::kPdf, "見積書\n合\n二行目の文字\n\n次の頁\n\n"},
      // A word whose first glyph lies in the crop box whole, others not;
      // on a turned page too.
      {"cropped_0.pdf", DocumentFormat::kPdf, "three\n\n"},
      {"cropped_90.pdf", DocumentFormat::kPdf, "three\n\n"},
      {"cropped_180.pdf", DocumentFormat::kPdf, "three\n\n"},
      {"cropped_270.pdf", DocumentFormat::kPdf, "three\n\n"},
      {"blank.pdf", DocumentFormat::kPdf, nullptr},
      // An inline string is its cell's text, whatever value the cell holds;
      // without one, the value is.
      {"inline_value.xlsx", DocumentFormat::kZip, "S\n表示\t前後\t結果\t5\n"},
      // Text boxes anchored in a paragraph stand apart from its words, with
      // no empty line where a part begins with one; a non-breaking hyphen is
      // a hyphen, an optional one none.
      // A comment on its own lines, without its author, date and initials.
      {"annotated.odt", DocumentFormat::kZip, "aaa\n確認してください\nsecond\nbbb\n"},
      // The slides, then the header, footer and date they declare (once,
      // though both use them), then the master page's footer; not the
      // master's placeholder text.
      {"footers.odp", DocumentFormat::kZip,
       "一枚目\n二枚目\n頭書き\n社外秘の脚注\n2026年12月1日\n版元\n"},
      // A node past libxml2's 10 MB for one without XML_PARSE_HUGE.
      {"big_attribute.ods", DocumentFormat::kZip, "図\n写真の説明\n"},
      {"anchored.docx", DocumentFormat::kZip,
       "前の文\n枠の言葉\n後の文\nleft\nboxed\nright\n03-1234\nDonaudampf\n頁 2\n"},
      {"no_pages.pdf", DocumentFormat::kPdf, nullptr},
  };
  for (const Case& c : cases) {
    std::string bytes = ReadFile(FixturePath(std::string("attachments/") + c.fixture));
    if (c.text != nullptr) {
      EXPECT_EQ(DocumentText(c.format, bytes, 1 << 20), c.text) << c.fixture;
    } else {
      EXPECT_THROW(DocumentText(c.format, bytes, 1 << 20), ExtractionError) << c.fixture;
    }
  }
}

// XML that would take a reader's memory or stack: entities expanding to a
// gigabyte ("billion laughs"), elements nested 100,000 deep.
TEST(DocumentText, RefusesXmlBombs) {
  for (const char* fixture : {"laughs.docx", "deep.docx"}) {
    std::string bytes = ReadFile(FixturePath(std::string("attachments/") + fixture));
    try {
      DocumentText(DocumentFormat::kZip, bytes, 1 << 20);
      ADD_FAILURE() << fixture << " was read";
    } catch (const ExtractionError& error) {
      EXPECT_STREQ(error.what(), "XML が壊れています") << fixture;
    }
  }
}

// The events of XML as the document readers take them: each run of text
// between tags one event, white space alone too (the space between a
// slide's words may be a run of its own).
TEST(ReadXml, GivesTextBetweenTagsAsOneEvent) {
  struct Case {
    const char* xml;
    const char* events;
  };
  const Case cases[] = {
      {"<a>x<b/>y</a>", "<a>[x]<b></b>[y]</a>"},
      {"<a>1&amp;2&#x41;<![CDATA[<c>]]>3</a>", "<a>[1&2A<c>3]</a>"},
      {"<p>\n <r><t>Slide</t></r><r><t> </t></r><r><t>1</t></r></p>",
       "<p>[\n ]<r><t>[Slide]</t></r><r><t>[ ]</t></r><r><t>[1]</t></r></p>"},
  };
  for (const Case& c : cases) {
    std::string events;
    ReadXml(c.xml, [&](const XmlEvent& event) {
      if (event.kind == XmlEvent::kText) events += "[" + std::string(event.text) + "]";
      if (event.kind != XmlEvent::kText) {
        events += (event.kind == XmlEvent::kOpen ? "<" : "</") + std::string(event.name) + ">";
      }
      return true;
    });
    EXPECT_EQ(events, c.events) << c.xml;
  }
}

// Attributes by local name and namespace, references replaced; a reader
// that has what it wants stops, and what follows, broken or not, is not
// read.
TEST(ReadXml, AttributesAndStopping) {
  std::vector<std::string> values;
  ReadXml("<a xmlns:p='urn:x' p:v='1' v='2&amp;&#38;&lt;' w='3'><b/></a><broken",
          [&](const XmlEvent& event) {
            values = {event.attribute("v", "urn:x"), event.attribute("v"),
                      event.attribute("w", "urn:x"), event.attribute("z")};
            return false;
          });
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2&&<", "", ""}));
  EXPECT_THROW(ReadXml("<a><b></a>", [](const XmlEvent&) { return true; }), ExtractionError);
}

// Text folded into lines piece by piece as a reader gives it, a CR LF split
// between pieces among them, and kept to a size.
TEST(TextLines, FoldsPieceByPiece) {
  struct Case {
    std::vector<std::string> pieces;
    size_t size;
    const char* lines;
  };
  const Case cases[] = {
      {{"a\r", "\nb\r\n"}, 100, "a\nb\n"},         {{"a\r", "\r", "\nb"}, 100, "a\n\nb"},
      {{"a\n\n\f\n", "\n\nb\f"}, 100, "a\n\nb\n"}, {{std::string("a\0b", 3), "\rc"}, 100, "ab\nc"},
      {{"ab\r\n\r\n\r\ncd"}, 5, "ab\n\nc"},
  };
  for (const Case& c : cases) {
    TextLines folding;
    std::string lines;
    for (const std::string& piece : c.pieces) folding.Append(piece, lines, c.size);
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.pieces);
  }
}

}  // namespace
