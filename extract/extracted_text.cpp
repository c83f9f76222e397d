// SPDX-License-Identifier: MIT
#include "extract/extracted_text.h"

#include <algorithm>

void ExtractedText::Append(std::string_view text) {
  if (Full()) return;
  text_.append(text.substr(0, limit_ + 1 - text_.size()));
}

void ExtractedText::EndLine() {
  if (!text_.empty() && text_.back() != '\n') Append("\n");
}

bool ExtractedText::OutOfTime() const {
  if (!outOfTime_ && deadline_ != Clock::time_point::max()) outOfTime_ = Clock::now() >= deadline_;
  return outOfTime_;
}
