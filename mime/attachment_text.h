// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ConfinedExtractor;
class Utf8Decoder;

// Whether attachments give their words, and how many.
struct AttachmentTextOptions {
  bool enabled = false;
  size_t limit = size_t{1} << 20;  // bytes of UTF-8 text per attachment
  // The confined reader's program and its time per document.
  std::string helper;
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

// The words of attachments, as lines to follow their attachment line:
// text and HTML read here like bodies, documents read by the confined
// child; a text cut at the limit ends with the line "[…]", a document that
// gives no text with "[添付ファイルの文字を取り出せません: REASON]".
class AttachmentText {
 public:
  explicit AttachmentText(AttachmentTextOptions options);
  ~AttachmentText();
  AttachmentText(const AttachmentText&) = delete;
  AttachmentText& operator=(const AttachmentText&) = delete;

  // UTF-8 lines, each ending with LF, holding no CR or NUL; empty when the
  // attachment has no words to give. type is the declared MIME type in lower
  // case, charset its charset parameter.
  std::string Text(std::string_view bytes, std::string_view type, std::string_view charset,
                   std::string_view name, Utf8Decoder& charsets);

 private:
  std::string Lines(std::string text) const;

  AttachmentTextOptions options_;
  std::unique_ptr<ConfinedExtractor> extractor_;  // started at the first document
};
