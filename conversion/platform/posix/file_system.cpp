// SPDX-License-Identifier: MIT
#include "conversion/platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Puts the platform's file calls on POSIX descriptors, with errno values as the error codes. A
// path becomes a SystemFile through OpenToRead, and the status, read and lock calls then borrow
// its descriptor without closing it. Open files and paths both get their status from StatusOfStat,
// so their ids can be compared.
FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

FileStatus StatusOfStat(const struct stat& st) {
  return {KindOfMode(st.st_mode),
          static_cast<uint64_t>(st.st_size),
          {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
}

FileKind KindOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileKind::kRegular;
    case DT_DIR:
      return FileKind::kFolder;
    case DT_LNK:
      return FileKind::kLink;
    // Some file systems leave the type out of a listing; this stays apart from kOther so that a
    // caller can tell it must ask PathStatus.
    case DT_UNKNOWN:
      return FileKind::kUnknown;
    default:
      return FileKind::kOther;
  }
}

}  // namespace

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  // Without this check, a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (IsOpen()) close(static_cast<int>(native_));
    native_ = other.Release();
  }
  return *this;
}

SystemFile::~SystemFile() {
  if (IsOpen()) close(static_cast<int>(native_));
}

SystemFile::Native SystemFile::Release() {
  Native native = native_;
  native_ = kNone;
  return native;
}

int StandardStream(int which, SystemFile::Native& stream) {
  // Reading the descriptor's flags fails with EBADF when it is not open, and changes nothing when
  // it is.
  if (fcntl(which, F_GETFD) < 0) return errno;
  stream = which;
  return 0;
}

bool IsTerminal(SystemFile::Native stream) { return isatty(static_cast<int>(stream)) == 1; }

int OpenToRead(const std::string& path, SystemFile& file, bool stream) {
  // O_NONBLOCK also governs later reads: an empty pipe would give EAGAIN instead of waiting, so a
  // stream is opened without it.
  int waiting = stream ? 0 : O_NONBLOCK;
  file = SystemFile(open(path.c_str(), O_RDONLY | waiting | O_NOCTTY | O_CLOEXEC));
  return file.IsOpen() ? 0 : errno;
}

int StatusOf(const SystemFile& file, FileStatus& status) {
  struct stat st;
  if (fstat(static_cast<int>(file.Get()), &st) != 0) return errno;
  status = StatusOfStat(st);
  return 0;
}

bool SameFile(const SystemFile&, const FileStatus& status, const FileId& other) {
  return status.id == other;
}

int PathStatus(const std::string& path, bool follow, FileStatus& status) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return errno;
  status = StatusOfStat(st);
  return 0;
}

int ReadSome(SystemFile::Native file, char* into, size_t most, size_t& got) {
  ssize_t done;
  do {
    done = read(static_cast<int>(file), into, most);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno;
  got = static_cast<size_t>(done);
  return 0;
}

int ReadAt(const SystemFile& file, char* into, size_t most, uint64_t at, size_t& got) {
  ssize_t done;
  do {
    // pread leaves the file's offset alone, so reads at different places do not disturb each
    // other.
    done = pread(static_cast<int>(file.Get()), into, most, static_cast<off_t>(at));
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno;
  got = static_cast<size_t>(done);
  return 0;
}

int WriteAll(SystemFile::Native file, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = write(static_cast<int>(file), data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    // A write may take only part: of 10 bytes with 4 taken, the next round sends the remaining 6.
    data += done;
    size -= static_cast<size_t>(done);
  }
  return 0;
}

bool HeldByOtherProgram(const SystemFile& file) {
  int fd = static_cast<int>(file.Get());
  // A shared lock is refused only while another open of the file holds an exclusive one. If
  // granted, it stays until the open file is closed.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return true;
  // fcntl locks are separate from flock's on local Linux file systems, so they are asked about
  // too. F_GETLK takes no lock: it sets l_type to F_UNLCK when a read lock on the whole file
  // (l_len 0) would meet no conflict.
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

int ListEntries(const std::string& folder, std::vector<FolderEntry>& entries,
                const std::atomic<bool>* stop) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return errno;
  // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (stop == nullptr || !stop->load(std::memory_order_relaxed)) {
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({entry->d_name, KindOfEntry(entry->d_type), entry->d_ino});
  }
  // Saved before closedir can change it. Entries read before an error or a stop remain in the
  // list.
  int error = errno;
  closedir(dir);
  return error;
}

std::string TextInRecord(std::string_view name) { return std::string(name); }

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string SystemReason(int error) { return std::strerror(error); }

std::string IsFolderReason() { return SystemReason(EISDIR); }

bool IsOutOfHandles(int error) { return error == EMFILE || error == ENFILE; }

const size_t kLongestPath = PATH_MAX;

size_t OpenFilesAllowed(size_t most) {
  rlimit limit;
  // The soft limit is the one that binds: with 1024 there and most at 4096, the result is 1024.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most;
  return std::min<size_t>(limit.rlim_cur, most);
}

void AdviseLargeBuffer(char* start, size_t size) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  auto begin = reinterpret_cast<uintptr_t>(start);
  // madvise needs a page-aligned start, so the range shrinks to the whole pages inside the buffer.
  // With 4096-byte pages, a start of 5000 and a size of 10000 give 8192 to 12288.
  uintptr_t first = (begin + page - 1) / page * page;
  uintptr_t end = (begin + size) / page * page;
  // A buffer holding no whole page is skipped, as end - first could wrap around. The result is
  // ignored because the buffer works without large pages.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
