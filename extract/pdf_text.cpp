// SPDX-License-Identifier: MIT
#include "extract/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "extract/document_format.h"
#include "extract/extracted_text.h"
#include "unicode/utf8.h"

namespace {

// poppler's UTF-16 as UTF-8, read here: its own conversion gives up at the
// first unpaired surrogate, and a NUL would end the record's line.
std::string Utf8(const poppler::ustring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit == 0) continue;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(unit, out);
  }
  return out;
}

// Whether two words of a page stand on one line: their middles across the
// line's direction less than half a word's height apart.
bool OnOneLine(const poppler::text_box& word, const poppler::text_box& next) {
  if (word.rotation() != next.rotation()) return false;
  poppler::rectf a = word.bbox();
  poppler::rectf b = next.bbox();
  bool across = word.rotation() % 2 == 1;  // upright lines of rotated text
  double middleA = across ? a.x() + a.width() / 2 : a.y() + a.height() / 2;
  double middleB = across ? b.x() + b.width() / 2 : b.y() + b.height() / 2;
  double height = across ? a.width() : a.height();
  return std::abs(middleA - middleB) < height / 2;
}

// A page's text from its words in reading order, for a page whose text
// poppler ends early: it cuts the page's text at a NUL among its characters
// (an /ActualText holding one), where the words lose only the rest of that
// word.
std::string TextOfWords(const poppler::page& page) {
  std::vector<poppler::text_box> words = page.text_list();
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    text += Utf8(words[i].text());
    if (i + 1 == words.size()) break;
    if (words[i].has_space_after()) {
      text += ' ';
    } else if (!OnOneLine(words[i], words[i + 1])) {
      text += '\n';
    }
  }
  return text + "\n\f";
}

}  // namespace

void AppendPdfText(std::string_view bytes, ExtractedText& text) {
  // poppler reports broken objects on standard error; the record says
  // enough.
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  if (bytes.size() > INT_MAX) throw ExtractionError("大きすぎます");
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!document) throw ExtractionError("PDF を読めません");
  if (document->is_locked()) throw ExtractionError(kProtectedReason);
  // A page tree poppler cannot follow (a count of 2^31, a loop) gives none.
  if (document->pages() <= 0) throw ExtractionError("ページを読めません");
  for (int i = 0; i < document->pages() && !text.Full(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    poppler::ustring utf16 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    // A page's whole text ends with a form feed; without it poppler stopped
    // early.
    text.Append(!utf16.empty() && utf16.back() != u'\f' ? TextOfWords(*page) : Utf8(utf16));
    text.EndLine();
  }
}
