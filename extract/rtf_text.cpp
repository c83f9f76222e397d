// SPDX-License-Identifier: MIT
#include "extract/rtf_text.h"

#include "extract/extracted_text.h"
#include "rtf/rtf_reader.h"

namespace {

// Turns RTF into plain lines: AppendRtfText gives ReadRtf a TextSink, which passes text on to the
// ExtractedText and writes a newline for each paragraph and each U+2028 within a piece.
constexpr std::string_view kLineSeparator = "\u2028";

class TextSink : public RtfSink {
 public:
  explicit TextSink(ExtractedText& text) : text_(text) {}

  void Text(std::string_view utf8, const RtfFormat&) override {
    // "a", U+2028, "b" appends "a" and a newline here, and "b" after the loop.
    for (size_t at; (at = utf8.find(kLineSeparator)) != std::string_view::npos;) {
      text_.Append(utf8.substr(0, at));
      text_.Append("\n");
      utf8.remove_prefix(at + kLineSeparator.size());
    }
    text_.Append(utf8);
  }
  void Paragraph() override { text_.Append("\n"); }

 private:
  ExtractedText& text_;
};

}  // namespace

void AppendRtfText(std::string_view bytes, ExtractedText& text) {
  TextSink sink(text);
  // A document cut short keeps what was read before the cut.
  if (!ReadRtf(bytes, sink) && text.Text().empty()) throw ExtractionError("RTF を読めません");
  text.EndLine();
}
