// SPDX-License-Identifier: MIT
// Loaded with LD_PRELOAD by the tests to play a file system the machine does
// not have: QUELTA_SHIM=no-tmpfile fails O_TMPFILE as vfat, NFS and CIFS do;
// QUELTA_SHIM=no-proc acts as if /proc were not mounted.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool Playing(const char* what) {
  const char* shim = std::getenv("QUELTA_SHIM");
  return shim != nullptr && std::strcmp(shim, what) == 0;
}

int OpenAt(int folder, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
  if ((flags & O_TMPFILE) == O_TMPFILE && Playing("no-tmpfile")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (std::strncmp(path, "/proc/", 6) == 0 && Playing("no-proc")) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, folder, path, flags, mode));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenAt(AT_FDCWD, path, flags, args);
  va_end(args);
  return fd;
}

// The same function under its large-file name.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" int access(const char* path, int mode) {
  if (std::strncmp(path, "/proc/", 6) == 0 && Playing("no-proc")) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

extern "C" int linkat(int from, const char* fromPath, int to, const char* toPath, int flags) {
  if (std::strncmp(fromPath, "/proc/", 6) == 0 && Playing("no-proc")) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, from, fromPath, to, toPath, flags));
}
