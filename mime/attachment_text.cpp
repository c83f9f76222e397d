// SPDX-License-Identifier: MIT
#include "mime/attachment_text.h"

#include <algorithm>

#include "extract/document_format.h"
#include "extract/document_reader.h"
#include "extract/shared_document_reader.h"
#include "extract/text_lines.h"
#include "extract/time_budget.h"
#include "mime/charset.h"
#include "mime/html_text.h"

namespace {

// Turns one attachment into UTF-8 lines, choosing the way by its detected format. Text and HTML
// are converted on the calling thread and protected files get their refusal line there, so those
// futures are ready on return. PDF, ZIP and RTF go to the document reader with a callback that
// shapes its result by the same trimming and cutting. The documents of a mail share one time
// budget, which NewMail replaces, so it must be called before the first document of each mail.
constexpr std::string_view kCut = "[…]\n";
constexpr std::string_view kNoText = "[添付ファイルの文字を取り出せません: ";
constexpr size_t kMaxReasonBytes = 200;

// The longest start of text no longer than limit that does not end inside
// a UTF-8 character.
size_t CutAt(std::string_view text, size_t limit) {
  size_t end = std::min(limit, text.size());
  // Steps back while the first byte left out is a continuation byte. For "aあ" (61 E3 81 82) and
  // limit 3 it passes 82 and 81, stops at E3 and gives 1.
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

// Text read at once, in the shape of a document's answer to come.
std::future<std::string> Ready(std::string text) {
  std::promise<std::string> now;
  now.set_value(std::move(text));
  return now.get_future();
}

// The text as lines (a document's come so from its reader), the limit kept
// with its mark.
std::string Lines(std::string text, size_t limit) {
  std::string lines;
  TextLines().Append(text, lines);
  // Measured before the resize, which would hide it. The mark and a closing LF come on top of the
  // limit: 12 bytes at limit 10 may end as 10 + 1 + 6 = 17.
  bool cut = lines.size() > limit;
  lines.resize(CutAt(lines, limit));
  while (lines.ends_with("\n\n")) lines.pop_back();
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  if (lines == "\n") lines.clear();
  if (cut) lines += kCut;
  return lines;
}

// A document's lines, or the line saying why it gives none.
std::string Answer(ExtractionResult result, size_t limit) {
  if (result.ok) return Lines(std::move(result.text), limit);
  std::string& reason = result.text;
  std::replace_if(
      reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; },
      ' ');
  reason.resize(CutAt(reason, kMaxReasonBytes));
  return std::string(kNoText) + reason + "]\n";
}

}  // namespace

AttachmentText::AttachmentText(AttachmentTextOptions options) : options_(std::move(options)) {
  if (!options_.reader) {
    options_.reader = std::make_shared<SharedDocumentReader>(options_.helper, options_.timeout,
                                                             options_.children);
  }
}

AttachmentText::~AttachmentText() = default;

void AttachmentText::NewMail() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.mailTimeout).count();
  // A new object, not a reset: whoever still holds the previous mail's budget gains no time from
  // this one.
  mailBudget_ = std::make_shared<TimeBudget>(
      options_.mailTimeout,
      "このメールに使える時間 (" + std::to_string(seconds) + " 秒) を使い切りました");
}

std::future<std::string> AttachmentText::Text(std::string bytes, std::string_view type,
                                              std::string_view charset, std::string_view name,
                                              Utf8Decoder& charsets) {
  DocumentFormat format = DetectFormat(bytes, type, name);
  switch (format) {
    case DocumentFormat::kNone:
      return Ready({});
    case DocumentFormat::kText:
      return Ready(Lines(charsets.ToUtf8(bytes, charset), options_.limit));
    case DocumentFormat::kHtml:
      return Ready(Lines(HtmlToText(charsets.ToUtf8(bytes, charset)), options_.limit));
    case DocumentFormat::kProtected:
      return Ready(Answer({false, kProtectedReason}, options_.limit));
    case DocumentFormat::kPdf:
    case DocumentFormat::kZip:
    case DocumentFormat::kRtf:
      break;
  }
  return options_.reader->Extract(
      format, std::move(bytes), options_.limit,
      [limit = options_.limit](ExtractionResult result) {
        // Captures the limit by value and not this, as the callback may run after the object is
        // gone.
        return Answer(std::move(result), limit);
      },
      mailBudget_);
}
