// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "conversion/inputs/input_file.h"
#include "conversion/records/conversion_options.h"
#include "conversion/records/line_list.h"

// Turns one message into its import record.
class RecordMaker {
 public:
  virtual ~RecordMaker() = default;
  // Appends the record of the message to out; name is its path (or mbox
  // name), for the file-name line. A maker may hold a record back until the
  // next message or Finish, to work on two at once; records stay in order.
  virtual void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) = 0;
  // Appends the record still held back, if any.
  virtual void Finish(LineList& /*out*/) {}
};

// The record of the message's bytes as they are, the one ConvertMail makes
// over the mail's lines, made straight from the bytes without a list of
// their lines, so that a mail of millions of short lines fits in memory.
class DirectRecordMaker : public RecordMaker {
 public:
  explicit DirectRecordMaker(const ConversionOptions& options) : options_(options) {}
  void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) override;

 private:
  const ConversionOptions& options_;
};
