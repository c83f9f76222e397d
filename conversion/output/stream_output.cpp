// SPDX-License-Identifier: MIT
#include "conversion/output/stream_output.h"

#include <unistd.h>

#include <cerrno>

#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

}  // namespace

StreamOutput::StreamOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  buffer_.reserve(kBufferSize);
}

void StreamOutput::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    buffer_ = bytes;
    Flush();
    buffer_.shrink_to_fit();
    buffer_.reserve(kBufferSize);
    return;
  }
  buffer_.append(bytes);
}

void StreamOutput::Flush() {
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    ssize_t done = write(fd_, data, left);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) throw OutputError(std::string(messages::kWriteError), name_, ErrnoReason(errno));
    data += done;
    left -= static_cast<size_t>(done);
  }
  buffer_.clear();
}

void StreamOutput::Commit() { Flush(); }
