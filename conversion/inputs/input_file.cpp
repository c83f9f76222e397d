// SPDX-License-Identifier: MIT
#include "conversion/inputs/input_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

// Room for a mail's bytes. A large one is asked to sit on huge pages: on a
// virtual machine, faulting a gigabyte in page by page took longer than
// reading it.
std::unique_ptr<char[]> Room(size_t capacity) {
  constexpr size_t kHugePage = 2 << 20;
  auto room = std::make_unique_for_overwrite<char[]>(capacity);
  if (capacity >= 2 * kHugePage) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<uintptr_t>(room.get());
    uintptr_t first = (start + page - 1) / page * page;
    uintptr_t end = (start + capacity) / page * page;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
  return room;
}

// The whole file, in one read where its size is right.
FileBytes ReadWhole(const std::string& path, int fd, size_t size) {
  // One byte more than the size, so that the end is seen at once; a file that
  // grows while it is read is read to its new end.
  size_t capacity = size + 1;
  FileBytes bytes{Room(capacity), 0};
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      auto larger = Room(capacity);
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
    if (bytes.size < capacity && bytes.size == size) return bytes;
  }
}

}  // namespace

bool HeldByOtherProgram(int fd) {
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return true;
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

InputFile::InputFile(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
  if (fd_.Get() < 0) {
    int error = errno;
    if (error == EMFILE || error == ENFILE) {
      throw OutOfDescriptors(std::string(messages::kCannotOpenInput), path_, ErrnoReason(error));
    }
    Fail(path_, ErrnoReason(error));
  }
  if (fstat(fd_.Get(), &st_) != 0) Fail(path_, ErrnoReason(errno));
}

InputFile::~InputFile() = default;

void InputFile::CheckMail() const {
  if (S_ISDIR(st_.st_mode)) Fail(path_, ErrnoReason(EISDIR));
  if (!S_ISREG(st_.st_mode)) Fail(path_, Translated("not a regular file"));
  if (HeldByOtherProgram(fd_.Get())) Fail(path_, Translated("locked by another program"));
}

FileBytes InputFile::ReadAll() const {
  try {
    return ReadWhole(path_, fd_.Get(), Size());
  } catch (const std::bad_alloc&) {
    Fail(path_, Translated("not enough memory"));
  }
}

std::string InputFile::Head(size_t most) const {
  std::string head(most, '\0');
  ssize_t got;
  do {
    got = pread(fd_.Get(), head.data(), most, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Fail(path_, ErrnoReason(errno));
  head.resize(static_cast<size_t>(got));
  return head;
}

FileBytes ReadMailFile(const std::string& path) {
  InputFile file(path);
  file.CheckMail();
  return file.ReadAll();
}
