// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/records/conversion_options.h"
#include "conversion/records/record_maker.h"
#include "mime/attachment_text.h"

class MailDecoder;
class OutputCharset;

// The record of what a mail says rather than its bytes: keyword and subject
// lines from the decoded header fields (matched by name whatever its case,
// first of each), the decoded header section and text as the body, all in
// the output charset. The record's line and escape rules stay those of the
// byte copy, applied to the lines as written in the output charset.
class MimeRecordMaker : public RecordMaker {
 public:
  // Throws std::invalid_argument when charset is no charset iconv can write
  // the import text in.
  MimeRecordMaker(const ConversionOptions& options, const std::string& charset,
                  const AttachmentTextOptions& attachments = {});
  ~MimeRecordMaker() override;

  // With attachment text, records whose documents are still being read are
  // held back (a few, of bounded size) while the next mails are decoded, so
  // that the children always have documents to read.
  void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) override;
  void Finish(LineList& out) override;

 private:
  struct Decoded;
  // A line before the body in the output charset, never split.
  std::string HeadLine(std::string_view utf8);
  void WriteFirst(LineList& out);
  void Write(Decoded& mail, LineList& out);

  const ConversionOptions& options_;
  std::unique_ptr<MailDecoder> decoder_;
  std::unique_ptr<OutputCharset> charset_;
  std::vector<std::string> keywords_;
  std::string subject_;
  LineList body_;
  bool holdBack_;
  std::deque<Decoded> held_;  // ends before decoder_, whose children it awaits
  size_t heldBytes_ = 0;
};
