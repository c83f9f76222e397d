// SPDX-License-Identifier: MIT
#include "extract/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>

#include "extract/document_format.h"
#include "extract/extracted_text.h"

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
    poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    text.Append(std::string_view(utf8.data(), utf8.size()));
    text.EndLine();
  }
}
