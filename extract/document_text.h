// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "extract/document_format.h"

// The text of a PDF, Office Open XML, OpenDocument or RTF document in
// UTF-8, lines ending with LF, limit bytes and at most one more. Throws
// ExtractionError when the document cannot be read (encrypted, broken, too
// large when unpacked), OutOfTime when the reading was still going at the
// deadline. Runs the document parsers: call it only in the confined child,
// or in a fuzzer.
std::string DocumentText(
    DocumentFormat format, std::string_view bytes, size_t limit,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
