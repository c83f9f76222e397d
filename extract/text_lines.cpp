// SPDX-License-Identifier: MIT
#include "extract/text_lines.h"

// Folds text byte by byte, judging each by afterCr_ and the end of out, so pieces may be split
// anywhere.
void TextLines::Append(std::string_view text, std::string& out, size_t size) {
  for (char c : text) {
    if (out.size() >= size) return;
    bool lf = c == '\n' && afterCr_;
    afterCr_ = c == '\r';
    if (c == '\0' || lf) continue;
    if (c == '\r' || c == '\f') c = '\n';
    if (c == '\n' && out.ends_with("\n\n")) continue;
    out += c;
  }
}
