// SPDX-License-Identifier: MIT
#include "extract/extracted_text.h"

void ExtractedText::Append(std::string_view text) {
  if (Full()) return;
  // With limit_ 10 the text may reach 11 bytes, which is what makes Full() true and marks it as
  // cut.
  lines_.Append(text, text_, limit_ + 1);
}

void ExtractedText::EndLine() {
  if (!text_.empty() && text_.back() != '\n') Append("\n");
}

bool ExtractedText::OutOfTime() const {
  if (!outOfTime_ && deadline_ != Clock::time_point::max()) outOfTime_ = Clock::now() >= deadline_;
  return outOfTime_;
}
