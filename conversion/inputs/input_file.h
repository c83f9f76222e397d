// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "conversion/inputs/mail_inputs.h"
#include "conversion/inputs/unique_fd.h"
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

// Whether another program holds the open file under an exclusive flock or
// fcntl lock, which means it is writing it.
bool HeldByOtherProgram(int fd);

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

  bool IsFolder() const { return S_ISDIR(st_.st_mode); }
  FileId Id() const { return {st_.st_dev, st_.st_ino}; }
  // The size fstat gave, which /proc and some network file systems get wrong.
  size_t Size() const { return static_cast<size_t>(st_.st_size); }
  // Fails unless it is a regular file no other program holds under an
  // exclusive lock.
  void CheckMail() const;
  // Reads it whole, to its real end.
  FileBytes ReadAll() const;
  // At most the first most bytes, leaving the file's offset where it is.
  std::string Head(size_t most) const;
  // Hands the descriptor over to the caller.
  UniqueFd Release() { return std::move(fd_); }

 private:
  const std::string& path_;
  UniqueFd fd_;
  struct stat st_;
};

// Reads a mail file whole. Throws InputOpenError when the path is not a
// regular file, cannot be opened or read, or is held under another program's
// exclusive lock, or the mail does not fit in memory.
FileBytes ReadMailFile(const std::string& path);
