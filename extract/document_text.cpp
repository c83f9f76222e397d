// SPDX-License-Identifier: MIT
#include "extract/document_text.h"

#include "extract/extracted_text.h"
#include "extract/pdf_text.h"
#include "extract/rtf_text.h"
#include "extract/zip_document_text.h"

namespace {

void AppendText(DocumentFormat format, std::string_view bytes, ExtractedText& text) {
  switch (format) {
    case DocumentFormat::kPdf:
      AppendPdfText(bytes, text);
      break;
    case DocumentFormat::kZip:
      AppendZipDocumentText(bytes, text);
      break;
    case DocumentFormat::kRtf:
      AppendRtfText(bytes, text);
      break;
    case DocumentFormat::kNone:
    case DocumentFormat::kText:
    case DocumentFormat::kHtml:
    case DocumentFormat::kProtected:
      break;
  }
}

}  // namespace

std::string DocumentText(DocumentFormat format, std::string_view bytes, size_t limit,
                         std::chrono::steady_clock::time_point deadline) {
  ExtractedText text(limit, deadline);
  try {
    AppendText(format, bytes, text);
  } catch (const ExtractionError&) {
    // A reader stopped halfway may find its document broken: it is not.
    if (text.OutOfTime()) throw OutOfTime();
    throw;
  }
  // What was read before the time ran out is not the document's text.
  if (text.OutOfTime()) throw OutOfTime();
  // A document read without fault but with no words says so: never a
  // silent empty text (a scanned PDF, an empty form).
  if (text.Text().find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    throw ExtractionError("文字がありません");
  }
  return std::move(text.Text());
}
