// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/output/output_sink.h"
#include "conversion/platform/replaced_file.h"

// The import text file being written: the bytes gather in memory and go to
// the file in large writes; Commit puts the new file in the output's place
// (ReplacedFile). Destroyed without Commit, it leaves the earlier output
// untouched and no temporary file behind. Errors throw OutputError with the
// user's text.
class OutputFile final : public OutputSink {
 public:
  explicit OutputFile(const std::string& path);

  void Write(std::string_view bytes) override {
    if (bytes.size() <= kBufferSize - buffered_) {
      std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
      buffered_ += bytes.size();
    } else {
      WriteLarge(bytes);
    }
  }
  void Commit() override;

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  void WriteLarge(std::string_view bytes);
  void Flush();

  ReplacedFile file_;
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
};
