// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

class ExtractedText;

// The text of an Office Open XML (.docx, .xlsx, .pptx) or OpenDocument
// (.odt, .ods, .odp) document: paragraphs a line each, table and sheet rows
// a line each with the cells apart by tabs, sheets and slides in order.
// Throws ExtractionError for a broken zip, one of no known document, or an
// entry that unpacks beyond a bound (a zip bomb).
void AppendZipDocumentText(std::string_view bytes, ExtractedText& text);
