// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

// The whole contents of one mail file.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// Whether another program holds the open file under an exclusive flock or
// fcntl lock, which means it is writing it.
bool HeldByOtherProgram(int fd);

// Opens a mail file for reading and returns its descriptor, with what fstat
// says of it in st. Throws InputOpenError when the path is not a regular
// file, cannot be opened, or is held under another program's exclusive lock.
int OpenMailFile(const std::string& path, struct stat& st);

// Reads a mail file whole. Throws InputOpenError when the path is not a
// regular file, cannot be opened or read, or is held under another program's
// exclusive lock.
FileBytes ReadMailFile(const std::string& path);
