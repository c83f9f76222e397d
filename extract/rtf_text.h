// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

class ExtractedText;

// The text of an RTF document, a paragraph a line, with the project's RTF
// reader. Throws ExtractionError when nothing could be read.
void AppendRtfText(std::string_view bytes, ExtractedText& text);
