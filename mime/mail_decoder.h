// SPDX-License-Identifier: MIT
#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/attachment_text.h"

// A mail as its reader sees it, in UTF-8.
struct DecodedMail {
  // The header section: each field unfolded and decoded, "Name:" and the
  // value, one a line, in order; no line holds a CR or LF.
  std::vector<std::string> header;
  // The text: text/plain parts decoded; of an alternative, the plain text,
  // else the HTML as text; attached messages inline; one line
  // "[添付ファイル] NAME (TYPE, N bytes)" for every other part, followed by
  // its words when asked for. In pieces,
  // one after another, each ending with LF, so that a large part is never
  // copied into a whole; no NUL byte.
  std::vector<std::string> text;
  // The words of attachments still being read by a confined child, each to
  // fill the piece of text at its index (empty till then).
  struct Pending {
    size_t piece;
    std::future<std::string> words;
  };
  std::vector<Pending> pending;

  // Whether every pending piece has come.
  bool Ready() const;
  // Waits for the pending words and puts each in its place.
  void Complete();
};

// Decodes mails with GMime. Broken MIME is decoded as far as it goes, never
// refused.
class MailDecoder {
 public:
  // With attachments.enabled, each attachment line is followed by the
  // attachment's words (see AttachmentText).
  explicit MailDecoder(const AttachmentTextOptions& attachments = {});
  ~MailDecoder();
  MailDecoder(const MailDecoder&) = delete;
  MailDecoder& operator=(const MailDecoder&) = delete;

  // Documents attached are still being read when this returns: the mail is
  // complete when its Complete() has returned, which must be before this
  // decoder ends.
  DecodedMail Decode(std::string_view bytes);
  // Text of unknown charset (a file name, the width text) as UTF-8.
  std::string ToUtf8(std::string_view bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
