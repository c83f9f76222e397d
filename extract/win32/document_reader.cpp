// SPDX-License-Identifier: MIT
#include <stdexcept>

#include "extract/document_reader.h"

// Windows has no confinement for document parsers yet, so none is started:
// mail2ren.exe and the window refuse to read attached documents before
// asking for a reader.
std::unique_ptr<DocumentReader> StartDocumentReader(std::string, std::chrono::milliseconds,
                                                    size_t) {
  throw std::logic_error("no reader of attached documents on Windows");
}
