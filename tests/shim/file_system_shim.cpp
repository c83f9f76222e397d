// SPDX-License-Identifier: MIT
// Loaded with LD_PRELOAD by the tests to play a file system the machine does
// not have: QUELTA_SHIM=no-tmpfile fails O_TMPFILE as vfat, NFS and CIFS do;
// QUELTA_SHIM=no-proc acts as if /proc were not mounted;
// QUELTA_SHIM=dt-unknown has readdir leave every entry's kind unknown, as
// some file systems do; QUELTA_SHIM=slow-listing does too, takes a
// millisecond a readdir, and writes how many calls there were to the file
// QUELTA_SHIM_LOG names when the process ends.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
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
