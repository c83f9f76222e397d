// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "conversion/inputs/mail_inputs.h"
#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"

// The whole contents of one mail file.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// No descriptor left to open a file with (EMFILE, ENFILE): a reader holding
// files open may wait until some are closed and try again.
class OutOfDescriptors : public InputOpenError {
  using InputOpenError::InputOpenError;
};

// A file or folder opened for reading, closed when it goes. Errors throw
// InputOpenError naming the path, which must outlive the object;
// OutOfDescriptors when the process has no descriptor left.
class InputFile {
 public:
  // Opens without waiting, even for a FIFO.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsFolder() const { return status_.kind == FileKind::kFolder; }
  bool Is(const FileId& other) const { return SameFile(file_, status_, other); }
  // The size the system gave, which /proc and some network file systems get
  // wrong.
  size_t Size() const { return static_cast<size_t>(status_.size); }
  // Fails unless it is a regular file no other program holds under an
  // exclusive lock.
  void CheckMail() const;
  // Reads it whole, to its real end.
  FileBytes ReadAll() const;
  // At most the first most bytes, leaving the file's offset where it is.
  std::string Head(size_t most) const;
  // Hands the open file over to the caller.
  SystemFile Release() { return std::move(file_); }

 private:
  const std::string& path_;
  SystemFile file_;
  FileStatus status_;
};

// Reads a mail file whole. Throws InputOpenError when the path is not a
// regular file, cannot be opened or read, or is held under another program's
// exclusive lock, or the mail does not fit in memory.
FileBytes ReadMailFile(const std::string& path);
