// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Why a document gave no text, as the record says it (the reason in
// "[添付ファイルの文字を取り出せません: REASON]").
class ExtractionError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text taken from a document, UTF-8, kept to limit bytes and one more,
// so that the reader can tell a cut text from one that just fits; once full,
// the parsers stop early.
class ExtractedText {
 public:
  explicit ExtractedText(size_t limit) : limit_(limit) {}

  void Append(std::string_view text);
  // Ends the line unless the text is empty or already ends one.
  void EndLine();
  bool Full() const { return text_.size() > limit_; }
  std::string& Text() { return text_; }

 private:
  size_t limit_;
  std::string text_;
};
