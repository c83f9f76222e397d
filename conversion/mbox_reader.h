// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "conversion/input_file.h"

// Reads the messages of an mbox one at a time, holding little more than the
// current message. A message begins after a line starting with "From " at
// the start of the file or after an empty line; that line and the empty line
// before it belong to no message. Lines of the form ">From ", ">>From ", ...
// lose one ">" (mboxrd).
class MboxReader {
 public:
  // Throws InputOpenError as ReadMailFile does.
  explicit MboxReader(const std::string& path);
  ~MboxReader();
  MboxReader(const MboxReader&) = delete;
  MboxReader& operator=(const MboxReader&) = delete;

  // The next message's bytes; false after the last. Throws InputOpenError
  // when the file does not begin with "From " or cannot be read.
  bool Next(FileBytes& message);

 private:
  bool Fill();
  size_t FindMessageEnd(size_t from, size_t& next);
  void Compact(size_t keepFrom);

  std::string path_;
  UniqueFd fd_;
  std::string buffer_;
  size_t at_ = 0;  // where the next separator line starts
  bool end_ = false;
  bool started_ = false;
};
