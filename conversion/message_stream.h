// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/input_file.h"
#include "conversion/mail_inputs.h"
#include "conversion/run_reports.h"

class MboxReader;
class ReadAhead;

// One message of the inputs.
struct Message {
  // The file's path; for a message of an mbox, the mbox's path, a colon and
  // the message's number from 1 ("inbox:17").
  std::string name;
  FileBytes bytes;
};

// The messages of the inputs, in order, read one at a time.
class MessageStream {
 public:
  // With readAhead, message files are read on a second thread ahead of the
  // one being converted; what the caller sees is the same.
  explicit MessageStream(std::vector<MailInput> inputs, bool readAhead = false);
  ~MessageStream();
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;

  // The next message; false after the last. Each input is announced to
  // progress right before it is opened. Throws InputOpenError.
  bool Next(Message& message, MailProgress& progress);

 private:
  std::vector<MailInput> inputs_;
  size_t next_ = 0;
  std::unique_ptr<ReadAhead> readAhead_;
  std::unique_ptr<MboxReader> mbox_;  // the mbox being read, if any
  std::string mboxPath_;
  size_t mboxCount_ = 0;
};
