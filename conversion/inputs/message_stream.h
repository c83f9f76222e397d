// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/inputs/input_file.h"
#include "conversion/inputs/mail_inputs.h"
#include "conversion/run/run_reports.h"

class MboxReader;
class ReadAhead;
struct ReadInput;

// One message of the inputs.
struct Message {
  // The file's path; for a message of an mbox, the mbox's path, a colon and
  // the message's number from 1 ("inbox:17").
  std::string name;
  FileBytes bytes;
};

// The messages of the inputs, in order, one at a time.
class MessageStream {
 public:
  // The messages of the inputs, each file read on the caller's thread right
  // after progress has been told of it.
  explicit MessageStream(std::vector<MailInput> inputs);
  // The messages of the inputs the arguments name: files, mboxes and folders
  // (ListFolder), read ahead on threads of their own (ReadAhead). Progress
  // counts the inputs known so far, a folder as one until it is listed.
  MessageStream(std::vector<std::string> args, const InputOptions& options);
  ~MessageStream();
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;

  // The next message; false after the last. Each input is announced to
  // progress before its bytes are handed out or its error thrown
  // (InputOpenError).
  bool Next(Message& message, MailProgress& progress);
  // The inputs handed out so far: all of them after the last message.
  size_t InputsDone() const { return done_; }

 private:
  bool NextInput(ReadInput& input, MailProgress& progress);

  std::vector<MailInput> inputs_;
  std::unique_ptr<ReadAhead> readAhead_;
  size_t done_ = 0;
  std::unique_ptr<MboxReader> mbox_;  // the mbox being read, if any
  std::string mboxPath_;
  size_t mboxCount_ = 0;
};
