// SPDX-License-Identifier: MIT
#include "conversion/output/stream_output.h"

#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

}  // namespace

StreamOutput::StreamOutput(SystemFile::Native stream, std::string name)
    : stream_(stream), name_(std::move(name)) {
  buffer_.reserve(kBufferSize);
}

void StreamOutput::Write(std::string_view bytes) {
  // With 1048000 bytes held, 1000 more would pass 1048576, so the held bytes go out first, which
  // also keeps the order.
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    buffer_ = bytes;
    Flush();
    // A larger chunk can have grown the buffer, so its memory is given up before the usual
    // capacity is reserved again.
    buffer_.shrink_to_fit();
    buffer_.reserve(kBufferSize);
    return;
  }
  buffer_.append(bytes);
}

void StreamOutput::Flush() {
  if (int error = WriteAll(stream_, buffer_.data(), buffer_.size())) {
    throw OutputError(std::string(messages::kWriteError), name_, SystemReason(error));
  }
  buffer_.clear();
}

void StreamOutput::Commit() { Flush(); }
