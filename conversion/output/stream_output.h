// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "conversion/output/output_sink.h"
#include "conversion/platform/file_system.h"

// The import text written as it is made to an open file or pipe (standard
// output for "-o -"): nothing to replace, so no temporary file.
class StreamOutput final : public OutputSink {
 public:
  // name is how messages call the stream.
  StreamOutput(SystemFile::Native stream, std::string name);
  void Write(std::string_view bytes) override;
  void Commit() override;

 private:
  void Flush();

  SystemFile::Native stream_;
  std::string name_;
  std::string buffer_;
};
