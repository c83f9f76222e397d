// SPDX-License-Identifier: MIT
// The attachment reader's own code on any bytes: format detection, then the
// zip and XML reading of Office and OpenDocument files (poppler's PDF
// parser is not ours to fuzz; it runs confined). No crash, no hang, bounded
// memory.
#include <cstdint>
#include <string_view>

#include "extract/document_format.h"
#include "extract/document_text.h"
#include "extract/extracted_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DocumentFormat format = DetectFormat(bytes, "application/octet-stream", "a.docx");
  if (format == DocumentFormat::kPdf) return 0;
  try {
    DocumentText(format, bytes, 1 << 16);
  } catch (const ExtractionError&) {
  }
  return 0;
}
