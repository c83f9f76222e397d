// SPDX-License-Identifier: MIT
#include "conversion/message_stream.h"

#include "conversion/mbox_reader.h"
#include "conversion/read_ahead.h"

MessageStream::MessageStream(std::vector<MailInput> inputs, bool readAhead)
    : inputs_(std::move(inputs)) {
  if (readAhead) readAhead_ = std::make_unique<ReadAhead>(inputs_);
}

MessageStream::~MessageStream() = default;

bool MessageStream::Next(Message& message, MailProgress& progress) {
  for (;;) {
    // An open mbox is drained before the next input is looked at; one with no message left falls
    // through, so a single call may pass several mboxes.
    if (mbox_) {
      if (mbox_->Next(message.bytes)) {
        message.name = mboxPath_ + ":" + std::to_string(++mboxCount_);
        return true;
      }
      mbox_.reset();
    }
    if (next_ == inputs_.size()) return false;
    const MailInput& input = inputs_[next_];
    progress.BeforeMail(next_, inputs_.size());
    // Advanced before the input is opened, so a call after an InputOpenError goes on with the
    // following input instead of the same one.
    ++next_;
    // The reader ahead hands out every input in turn, an mbox as no bytes.
    FileBytes bytes = readAhead_ ? readAhead_->Take() : FileBytes{};
    if (!input.mbox) {
      message.bytes = readAhead_ ? std::move(bytes) : ReadMailFile(input.path);
      message.name = input.path;
      return true;
    }
    mbox_ = std::make_unique<MboxReader>(input.path);
    mboxPath_ = input.path;
    mboxCount_ = 0;
  }
}
