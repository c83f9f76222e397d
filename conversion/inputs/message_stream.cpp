// SPDX-License-Identifier: MIT
#include "conversion/inputs/message_stream.h"

#include "conversion/inputs/mbox_reader.h"
#include "conversion/inputs/read_ahead.h"

// Turns inputs into single messages, taken either from a list read on the calling thread or from a
// ReadAhead; a null readAhead_ selects the list. An mbox stays open between calls to Next and is
// drained before another input is fetched, so one that gives no message is simply passed over.
MessageStream::MessageStream(std::vector<MailInput> inputs) : inputs_(std::move(inputs)) {}

MessageStream::MessageStream(std::vector<std::string> args, const InputOptions& options)
    : readAhead_(std::make_unique<ReadAhead>(std::move(args), options)) {}

MessageStream::~MessageStream() = default;

bool MessageStream::Next(Message& message, MailProgress& progress) {
  for (;;) {
    if (mbox_) {
      if (mbox_->Next(message.bytes)) {
        message.name = mboxPath_ + ":" + std::to_string(++mboxCount_);
        return true;
      }
      mbox_.reset();
    }
    ReadInput input;
    if (!NextInput(input, progress)) return false;
    if (!input.mbox) {
      message.name = std::move(input.path);
      message.bytes = std::move(input.bytes);
      return true;
    }
    // An input that brings an open file is read from it; otherwise the reader opens the path
    // itself. The path is moved away only afterwards.
    mbox_ = input.file.Get() >= 0
                ? std::make_unique<MboxReader>(input.path, std::move(input.file), input.found)
                : std::make_unique<MboxReader>(input.path, input.found);
    mboxPath_ = std::move(input.path);
    mboxCount_ = 0;
  }
}

bool MessageStream::NextInput(ReadInput& input, MailProgress& progress) {
  if (!readAhead_) {
    if (done_ == inputs_.size()) return false;
    progress.BeforeMail(done_, inputs_.size());
    MailInput& next = inputs_[done_++];
    input.path = std::move(next.path);
    input.mbox = next.mbox;
    if (!input.mbox) input.bytes = ReadMailFile(input.path);
    return true;
  }
  size_t known = 0;
  if (!readAhead_->Take(input, known)) return false;
  progress.BeforeMail(done_++, known);
  // Thrown after the count and the progress call, so a failed input counts as done.
  if (input.error) std::rethrow_exception(input.error);
  return true;
}
