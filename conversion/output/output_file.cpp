// SPDX-License-Identifier: MIT
#include "conversion/output/output_file.h"

// The output is checked and its temporary file made before the buffer is
// taken, so that a refusal comes before any work.
OutputFile::OutputFile(const std::string& path)
    : file_(path), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

void OutputFile::WriteLarge(std::string_view bytes) {
  Flush();
  if (bytes.size() >= kBufferSize) {
    file_.Write(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    buffered_ = bytes.size();
  }
}

void OutputFile::Flush() {
  file_.Write(buffer_.get(), buffered_);
  buffered_ = 0;
}

void OutputFile::Commit() {
  Flush();
  file_.Commit();
}
