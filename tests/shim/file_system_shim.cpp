// SPDX-License-Identifier: MIT
// Loaded with LD_PRELOAD by the tests to play a file system or a fault the
// machine does not have. QUELTA_SHIM holds plays separated by commas:
//   no-tmpfile        O_TMPFILE fails, as on vfat, NFS and CIFS
//   no-proc           /proc is not mounted
//   no-fallocate      fallocate is not supported (EOPNOTSUPP)
//   fallocate-full    fallocate finds the disk full (ENOSPC)
//   free=N            the file system has N bytes free for users
//   reserved=N        and N bytes more for the administrator
//   full-after=N      writes past byte N of a file find the disk full
//   fsync-eio         fsync fails with an I/O error
//   sigint-at-pwrite=N  the Nth pwrite first sends SIGINT to the process
//   fifo-swap         a regular file opened for writing only is first
//                     replaced by a FIFO, as another user racing the run could
//   dt-unknown        readdir leaves every entry's kind unknown, as some
//                     file systems do
//   slow-listing      so does it, taking a millisecond a call, and writes how
//                     many calls there were to the file QUELTA_SHIM_LOG names
//                     when the process ends
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The play's text after its name: "" for a play without a value, nullptr
// when it is not played.
const char* Play(const char* what) {
  const char* shim = std::getenv("QUELTA_SHIM");
  size_t length = std::strlen(what);
  for (const char* at = shim; at != nullptr && *at != '\0';) {
    if (std::strncmp(at, what, length) == 0 &&
        (at[length] == '\0' || at[length] == ',' || at[length] == '=')) {
      return at[length] == '=' ? at + length + 1 : "";
    }
    at = std::strchr(at, ',');
    if (at != nullptr) ++at;
  }
  return nullptr;
}

bool Playing(const char* what) { return Play(what) != nullptr; }

long long PlayNumber(const char* what) {
  const char* value = Play(what);
  return value == nullptr ? -1 : std::atoll(value);
}

// Whether a write of size bytes at byte at (negative: no file position)
// goes past the disk's end.
bool FullPast(off_t at, size_t size) {
  long long limit = PlayNumber("full-after");
  return limit >= 0 && at >= 0 && size > 0 && at + static_cast<off_t>(size) > limit;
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
  struct stat st;
  if ((flags & O_ACCMODE) == O_WRONLY && Playing("fifo-swap") && stat(path, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    unlink(path);
    mkfifo(path, 0666);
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

extern "C" ssize_t readlink(const char* path, char* target, size_t size) {
  if (std::strncmp(path, "/proc/", 6) == 0 && Playing("no-proc")) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<ssize_t>(syscall(SYS_readlinkat, AT_FDCWD, path, target, size));
}

extern "C" int linkat(int from, const char* fromPath, int to, const char* toPath, int flags) {
  if (std::strncmp(fromPath, "/proc/", 6) == 0 && Playing("no-proc")) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, from, fromPath, to, toPath, flags));
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (Playing("no-fallocate")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (Playing("fallocate-full")) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fallocate, fd, mode, offset, length));
}

extern "C" int fstatvfs(int fd, struct statvfs* fs) {
  using Real = int (*)(int, struct statvfs*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fstatvfs"));
  if (real(fd, fs) != 0) return -1;
  long long free = PlayNumber("free");
  long long reserved = std::max(PlayNumber("reserved"), 0LL);
  if (free >= 0) {
    fs->f_bavail = static_cast<fsblkcnt_t>(free) / fs->f_frsize;
    fs->f_bfree = static_cast<fsblkcnt_t>(free + reserved) / fs->f_frsize;
  }
  return 0;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (FullPast(lseek(fd, 0, SEEK_CUR), size)) {
    errno = ENOSPC;
    return -1;
  }
  return syscall(SYS_write, fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  static long long calls = 0;
  if (++calls == PlayNumber("sigint-at-pwrite")) kill(getpid(), SIGINT);
  if (FullPast(at, size)) {
    errno = ENOSPC;
    return -1;
  }
  return syscall(SYS_pwrite64, fd, data, size, at);
}

extern "C" int fsync(int fd) {
  if (Playing("fsync-eio")) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::atomic<long> readdirCalls{0};

__attribute__((destructor)) void WriteReaddirCount() {
  const char* log = std::getenv("QUELTA_SHIM_LOG");
  if (log == nullptr || !Playing("slow-listing")) return;
  if (FILE* file = std::fopen(log, "w")) {
    std::fprintf(file, "%ld\n", readdirCalls.load());
    std::fclose(file);
  }
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static auto next = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
  bool slow = Playing("slow-listing");
  if (slow) {
    ++readdirCalls;
    usleep(1000);
  }
  dirent* entry = next(dir);
  if (entry != nullptr && (slow || Playing("dt-unknown"))) entry->d_type = DT_UNKNOWN;
  return entry;
}

extern "C" dirent64* readdir64(DIR* dir) __attribute__((alias("readdir")));
