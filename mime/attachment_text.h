// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <string_view>

class DocumentReader;
class TimeBudget;
class Utf8Decoder;

// Whether attachments give their words, and how many.
struct AttachmentTextOptions {
  bool enabled = false;
  size_t limit = size_t{1} << 20;  // bytes of UTF-8 text per attachment
  // The confined reader's program, its time per document, and how many
  // read at once.
  std::string helper;
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  size_t children = 2;
  // The reader the decoders of a run share; when null, the decoder starts
  // one of its own from the three above at its first document.
  std::shared_ptr<DocumentReader> reader;
  // The time one mail's documents may take together: a mail of many slow
  // documents may not hold the run for minutes.
  std::chrono::milliseconds mailTimeout = std::chrono::seconds(60);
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
  // case, charset its charset parameter. Text and HTML are read at once; a
  // document is queued for a child and its future is ready when the child
  // has answered; it must be taken before this object ends.
  // The documents from here on are the next mail's, with a time of their
  // own.
  void NewMail();
  // A document's answer may come after this object has ended (a run that
  // failed), so it owns what it needs.
  std::future<std::string> Text(std::string bytes, std::string_view type, std::string_view charset,
                                std::string_view name, Utf8Decoder& charsets);

 private:
  AttachmentTextOptions options_;
  std::shared_ptr<TimeBudget> mailBudget_;
};
