// SPDX-License-Identifier: MIT
#include "extract/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>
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

// A page's text from its words in reading order: for a page whose text
// poppler ends early (it cuts it at a NUL among its characters, an
// /ActualText holding one, where the words lose only the rest of that word),
// and for a page whose crop box cuts words.
std::string TextOfWords(const std::vector<poppler::text_box>& words) {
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

// A rectangle by its edges, on a page as poppler lays out its words: from
// the top left corner of the page as shown, turned by its /Rotate.
struct Edges {
  double left, top, right, bottom;

  bool Holds(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Holds(const poppler::rectf& r) const {
    constexpr double kSlack = 0.01;
    return r.x() >= left - kSlack && r.x() + r.width() <= right + kSlack && r.y() >= top - kSlack &&
           r.y() + r.height() <= bottom + kSlack;
  }
  bool Meets(const poppler::rectf& r) const {
    return r.x() < right && r.x() + r.width() > left && r.y() < bottom && r.y() + r.height() > top;
  }
};

// Where a rectangle of the page's own space (y upwards) lies among the words
// of a page shown whole (its media box).
Edges OnPage(const poppler::rectf& r, const poppler::page& page) {
  poppler::rectf media = page.page_rect(poppler::media_box);
  double x1 = r.x() - media.x(), y1 = r.y() - media.y();
  double x2 = x1 + r.width(), y2 = y1 + r.height();
  double width = media.width(), height = media.height();
  switch (page.orientation()) {
    case poppler::page::landscape:
      return {y1, x1, y2, x2};
    case poppler::page::upside_down:
      return {width - x2, y1, width - x1, y2};
    case poppler::page::seascape:
      return {height - y2, width - x2, height - y1, width - x1};
    case poppler::page::portrait:
      break;
  }
  return {x1, height - y2, x2, height - y1};
}

// The document with its pages' crop boxes renamed away, so that poppler
// keeps the glyphs beyond them: it drops a glyph that starts past the crop
// box before it makes words. Renamed in place, one letter, so that the
// cross-reference table's offsets hold; a crop box inside a compressed
// object stream is left, and its page read as before.
std::string Uncropped(std::string_view bytes) {
  std::string copy(bytes);
  constexpr std::string_view kCropBox = "/CropBox";
  for (size_t at = 0; (at = copy.find(kCropBox, at)) != std::string::npos; at += kCropBox.size()) {
    copy[at + kCropBox.size() - 1] = 'X';
  }
  return copy;
}

// A page's text as a viewer shows it within its crop box, but a word whose
// first glyph lies inside it whole: a page's text that poppler keeps to the
// crop box ends words crossing its edge mid-word ("thr"). None when no word
// crosses the edge: poppler's text of the page is then the same, laid out
// by its blocks.
std::optional<std::string> CroppedText(const poppler::page& cropped, const poppler::page& whole) {
  Edges crop = OnPage(cropped.page_rect(poppler::crop_box), whole);
  std::vector<poppler::text_box> kept;
  bool crossed = false;
  for (poppler::text_box& word : whole.text_list()) {
    poppler::rectf box = word.bbox();
    if (!crop.Meets(box)) continue;
    crossed = crossed || !crop.Holds(box);
    poppler::rectf first = word.char_bbox(0);
    if (crop.Holds(first.x() + first.width() / 2, first.y() + first.height() / 2)) {
      kept.push_back(std::move(word));
    }
  }
  if (!crossed) return std::nullopt;
  return TextOfWords(kept);
}

// Whether a page shows less than its media box.
bool IsCropped(const poppler::page& page) {
  poppler::rectf crop = page.page_rect(poppler::crop_box);
  poppler::rectf media = page.page_rect(poppler::media_box);
  return crop.x() > media.x() || crop.y() > media.y() ||
         crop.x() + crop.width() < media.x() + media.width() ||
         crop.y() + crop.height() < media.y() + media.height();
}

// The document again without its crop boxes, made when a cropped page first
// needs it.
class UncroppedDocument {
 public:
  explicit UncroppedDocument(std::string_view bytes) : bytes_(bytes) {}

  std::unique_ptr<poppler::page> Page(int index) {
    if (!made_) {
      made_ = true;
      copy_ = Uncropped(bytes_);
      document_.reset(
          poppler::document::load_from_raw_data(copy_.data(), static_cast<int>(copy_.size())));
    }
    return std::unique_ptr<poppler::page>(document_ ? document_->create_page(index) : nullptr);
  }

 private:
  std::string_view bytes_;
  bool made_ = false;
  std::string copy_;  // poppler reads it while the document lives
  std::unique_ptr<poppler::document> document_;
};

std::string PageText(const poppler::page& page, int index, UncroppedDocument& uncropped) {
  if (IsCropped(page)) {
    std::unique_ptr<poppler::page> whole = uncropped.Page(index);
    if (std::optional<std::string> text = whole ? CroppedText(page, *whole) : std::nullopt) {
      return std::move(*text);
    }
  }
  poppler::ustring utf16 = page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
  // A page's whole text ends with a form feed; without it poppler stopped
  // early.
  bool cut = !utf16.empty() && utf16.back() != u'\f';
  return cut ? TextOfWords(page.text_list()) : Utf8(utf16);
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
  UncroppedDocument uncropped(bytes);
  for (int i = 0; i < document->pages() && !text.Full(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    text.Append(PageText(*page, i, uncropped));
    text.EndLine();
  }
}
