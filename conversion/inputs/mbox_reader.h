// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "conversion/inputs/input_file.h"

// Reads the messages of an mbox one at a time, holding little more than the
// current message, in time linear in the file's bytes. A message begins
// after a separator line at the start of the file or after an empty line;
// that line and the empty line before it belong to no message. A file whose
// first line is a separator as careful readers check it (IsMboxSeparator) is
// split at such lines only, so that a body line "From here on..." stays in
// its message; one whose first line only begins with "From " (a tool
// writing another date form) at every line beginning with "From ". Lines of
// the form ">From ", ">>From ", ... lose one ">" (mboxrd).
class MboxReader {
 public:
  // found: the file was met while walking a folder, where a file that does
  // not begin with a careful separator is no mbox and gives no message. Throws
  // InputOpenError as ReadMailFile does.
  explicit MboxReader(const std::string& path, bool found = false);
  // Reads the file already open as file, checked as a mail file.
  MboxReader(const std::string& path, SystemFile file, bool found);
  ~MboxReader();
  MboxReader(const MboxReader&) = delete;
  MboxReader& operator=(const MboxReader&) = delete;

  // The next message's bytes; false after the last. Throws InputOpenError
  // when a file named by the user does not begin with "From ", or the file
  // cannot be read.
  bool Next(FileBytes& message);

 private:
  bool Start();
  bool Fill();
  size_t LineEnd(size_t from, size_t most);
  bool SeparatorAt(size_t start);
  size_t FindMessageEnd(size_t from, size_t& next);
  void DropHandedOut();

  std::string path_;
  bool found_;
  SystemFile file_;
  std::string buffer_;
  size_t at_ = 0;  // where the next separator line starts
  bool end_ = false;
  bool started_ = false;
  bool careful_ = false;  // split at careful separators only
};
