// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "extract/text_lines.h"

// Why a document gave no text, as the record says it (the reason in
// "[添付ファイルの文字を取り出せません: REASON]").
class ExtractionError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A reading that stopped when its time was up.
class OutOfTime : public ExtractionError {
 public:
  OutOfTime() : ExtractionError("時間切れです") {}
};

// The text taken from a document, UTF-8, folded into lines as it comes
// (TextLines) and kept to limit bytes of them and one more, so that the
// reader can tell a cut text from one that just fits; once full, or once the
// deadline has passed, the parsers stop early.
class ExtractedText {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ExtractedText(size_t limit, Clock::time_point deadline = Clock::time_point::max())
      : limit_(limit), deadline_(deadline) {}

  void Append(std::string_view text);
  // Ends the line unless the text is empty or already ends one.
  void EndLine();
  bool Full() const { return text_.size() > limit_ || OutOfTime(); }
  // Stays true once the deadline has been seen to pass.
  bool OutOfTime() const;
  std::string& Text() { return text_; }

 private:
  size_t limit_;
  Clock::time_point deadline_;
  mutable bool outOfTime_ = false;
  std::string text_;
  TextLines lines_;
};
