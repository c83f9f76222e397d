// SPDX-License-Identifier: MIT
#include "conversion/input_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "conversion/conversion_error.h"
#include "conversion/messages.h"

namespace {

// Closes the descriptor on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

}  // namespace

bool HeldByOtherProgram(int fd) {
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return true;
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

int OpenMailFile(const std::string& path, struct stat& st) {
  // Non-blocking, so that opening a FIFO never waits for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(path, ErrnoReason(errno));
  FdCloser closer{fd};
  if (fstat(fd, &st) != 0) Fail(path, ErrnoReason(errno));
  if (S_ISDIR(st.st_mode)) Fail(path, ErrnoReason(EISDIR));
  if (!S_ISREG(st.st_mode)) Fail(path, "not a regular file");
  if (HeldByOtherProgram(fd)) Fail(path, "locked by another program");
  closer.fd = -1;
  return fd;
}

namespace {

// The whole file, in one read where its size is right.
FileBytes ReadWhole(const std::string& path) {
  struct stat st;
  int fd = OpenMailFile(path, st);
  FdCloser closer{fd};

  // One byte more than the size, so that the end is seen at once; a file that
  // grows while it is read is read to its new end.
  size_t capacity = static_cast<size_t>(st.st_size) + 1;
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0};
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::copy_n(bytes.data.get(), bytes.size, larger.get());
      bytes.data = std::move(larger);
    }
    ssize_t got = read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, ErrnoReason(errno));
    }
    bytes.size += static_cast<size_t>(got);
    if (got == 0) return bytes;
    // A short read that brings exactly the file's size is its end: no second
    // call to learn it. Where the size is unknown or wrong (/proc, some
    // network file systems), reading goes on to the real end.
    if (bytes.size < capacity && bytes.size == static_cast<size_t>(st.st_size)) return bytes;
  }
}

}  // namespace

FileBytes ReadMailFile(const std::string& path) {
  try {
    return ReadWhole(path);
  } catch (const std::bad_alloc&) {
    Fail(path, "not enough memory");
  }
}
