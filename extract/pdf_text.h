// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

class ExtractedText;

// Every page's text in reading order, with poppler. Throws ExtractionError
// for a document poppler cannot open or that needs a password.
void AppendPdfText(std::string_view bytes, ExtractedText& text);
