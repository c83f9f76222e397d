// SPDX-License-Identifier: MIT
#include "conversion/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/input_file.h"
#include "conversion/messages.h"
#include "conversion/temporary_cleanup.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr size_t kWritebackStep = 8 << 20;

// The folder part of path, with its trailing slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

// Whether the user running the program may give a file this group.
bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.end();
}

// Where a temporary file goes when the output's folder cannot take one.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// A name for the temporary file that no other run is likely to pick. The
// part taken from the target is shortened so that the name fits NAME_MAX
// whatever the target's length.
std::string TempName(const std::string& target, unsigned attempt) {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string suffix = "." + std::to_string(getpid()) + "-" + std::to_string(ticks % 1000000007) +
                       "-" + std::to_string(attempt) + ".tmp";
  std::string base = BaseOf(target);
  base.resize(std::min(base.size(), NAME_MAX - 1 - suffix.size()));
  return FolderOf(target) + "." + base + suffix;
}

// An unnamed file can be given a name only through /proc, which minimal
// containers and chroots may not have mounted.
bool CanNameUnnamedFiles() { return access("/proc/self/fd", X_OK) == 0; }

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// applied whatever the sysctl says: a link in a sticky, world-writable folder
// is followed only when it is the user's own or the folder owner's, so that
// another user cannot plant one where this run will write.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
  std::string folder = FolderOf(link);
  struct stat folderStat;
  if (stat(folder.empty() ? "." : folder.c_str(), &folderStat) != 0) return false;
  bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
  return !shared || linkStat.st_uid == geteuid() || linkStat.st_uid == folderStat.st_uid;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), target_(path) {
  if (path.empty()) FailCreate(ENOENT);
  struct stat st;
  bool exists = ResolveTarget(st);
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::string folder = FolderOf(target_);
  if (folder.empty()) folder = ".";
  // Decided before any mail is read, so that a refusal comes before the work.
  if (!exists || RenameKeepsTheFile(folder, st)) {
    if (exists) CheckNotLocked(open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!CreateTemporary(folder, target_, CanNameUnnamedFiles())) {
      FailCreate("cannot create a temporary file in " + folder + ": " + ErrnoReason(errno));
    }
    return;
  }
  OpenInPlace(folder, st);
}

// Follows symbolic links at the output path where they may be followed, and
// checks what lies at the end. True when it is an existing file (st tells of
// it), false when the output is new.
bool OutputFile::ResolveTarget(struct stat& st) {
  // A terminal, a pipe or a device, also behind links (/dev/stdout), is never
  // replaced by a regular file.
  struct stat followed;
  if (stat(target_.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
      !S_ISDIR(followed.st_mode)) {
    FailCreate("not a regular file");
  }
  for (int hops = 0;; ++hops) {
    if (lstat(target_.c_str(), &st) != 0) {
      if (errno != ENOENT) FailCreate(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == kMaxLinkHops) FailCreate(ELOOP);
    if (!MayFollow(target_, st)) FailCreate("symbolic link in a shared folder not followed");
    std::string link(static_cast<size_t>(st.st_size) + 256, '\0');
    ssize_t length = readlink(target_.c_str(), link.data(), link.size());
    if (length < 0) FailCreate(errno);
    link.resize(static_cast<size_t>(length));
    target_ = link.starts_with('/') ? link : FolderOf(target_) + link;
  }
  if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
  // Devices, FIFOs and sockets are never replaced by a regular file.
  if (!S_ISREG(st.st_mode)) FailCreate("not a regular file");
  if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) FailCreate(errno);
  keepMode_ = true;
  mode_ = st.st_mode & 07777;
  owner_ = st.st_uid;
  group_ = st.st_gid;
  return true;
}

// A file renamed over the old one is the same file to the user only when the
// folder lets this user replace it, no other name shares the old one, and
// the new one can get the old owner and group.
bool OutputFile::RenameKeepsTheFile(const std::string& folder, const struct stat& st) const {
  struct stat folderStat;
  if (stat(folder.c_str(), &folderStat) != 0) return false;
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (st.st_nlink != 1) return false;
  uid_t user = geteuid();
  if (user == 0) return true;
  bool sticky = folderStat.st_mode & S_ISVTX;
  if (sticky && st.st_uid != user && folderStat.st_uid != user) return false;
  return st.st_uid == user && InGroup(st.st_gid);
}

// Writing in place: the new text goes to a temporary file first (in the
// output's folder when it may be written, else in $TMPDIR) and is copied over
// the output once complete.
void OutputFile::OpenInPlace(const std::string& folder, const struct stat& st) {
  target_fd_ = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (target_fd_ < 0) FailCreate(errno);
  CheckNotLocked(dup(target_fd_));
  oldSize_ = st.st_size;
  bool created = faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 &&
                 CreateTemporary(folder, target_, true);
  std::string elsewhere = TemporaryFolder();
  if (!created && !CreateTemporary(elsewhere, elsewhere + "/" + BaseOf(target_), true)) {
    FailCreate("cannot create a temporary file in " + elsewhere + ": " + ErrnoReason(errno));
  }
}

// Another program that holds the output under an exclusive lock is writing
// it: it is not replaced under that program. Takes fd and closes it.
void OutputFile::CheckNotLocked(int fd) const {
  if (fd < 0) return;
  bool locked = HeldByOtherProgram(fd);
  close(fd);
  if (locked) FailCreate("locked by another program");
}

// Creates the temporary file in folder: unnamed where unnamedAllowed and the
// file system has unnamed files, else named after like (a path in folder)
// and created exclusively.
bool OutputFile::CreateTemporary(const std::string& folder, const std::string& like,
                                 bool unnamedAllowed) {
  if (unnamedAllowed) {
    // An unnamed file vanishes by itself if the process dies while writing.
    fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = TempName(like, attempt);
    fd_ = open(tempPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      SetTemporaryToRemove(tempPath_);
      return true;
    }
    if (errno != EEXIST) break;
  }
  tempPath_.clear();
  return false;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (target_fd_ >= 0) close(target_fd_);
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    SetTemporaryToRemove({});
  }
}

void OutputFile::WriteLarge(std::string_view bytes) {
  Flush();
  if (bytes.size() >= kBufferSize) {
    WriteOut(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    buffered_ = bytes.size();
  }
}

void OutputFile::Flush() {
  WriteOut(buffer_.get(), buffered_);
  buffered_ = 0;
}

void OutputFile::WriteOut(const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd_, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      FailWrite(errno);
    }
    data += done;
    size -= static_cast<size_t>(done);
    written_ += static_cast<size_t>(done);
  }
  // Starts writing to disk what is done, so the flush at the end has little
  // left to wait for.
  if (written_ - advised_ >= kWritebackStep) {
    posix_fadvise(fd_, static_cast<off_t>(advised_), static_cast<off_t>(written_ - advised_),
                  POSIX_FADV_DONTNEED);
    advised_ = written_;
  }
}

void OutputFile::Commit() {
  Flush();
  if (target_fd_ >= 0) {
    CopyOverTarget();
    return;
  }
  if (keepMode_) {
    if (fchown(fd_, owner_, group_) != 0) FailWrite(errno);
    if (fchmod(fd_, mode_) != 0) FailWrite(errno);
  }
  if (fsync(fd_) != 0) FailWrite(errno);
  if (tempPath_.empty()) LinkIntoFolder();
  if (rename(tempPath_.c_str(), target_.c_str()) != 0) FailCreate(errno);
  tempPath_.clear();
  SetTemporaryToRemove({});
  // The new output is complete, on disk and in place: what close says no
  // longer matters.
  close(fd_);
  fd_ = -1;
  // The new name itself reaches the disk with the folder.
  std::string folder = FolderOf(target_);
  int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

// Puts the finished text into the output file itself: room for it first, so
// that a full disk shows before any old byte changes, then the bytes from the
// start, then the new length.
void OutputFile::CopyOverTarget() {
  off_t size = static_cast<off_t>(written_);
  if (size > oldSize_ && fallocate(target_fd_, 0, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    FailWrite(errno);
  }
  off_t at = 0;
  while (at < size) {
    size_t want = static_cast<size_t>(std::min<off_t>(size - at, kBufferSize));
    ssize_t got = pread(fd_, buffer_.get(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) FailWrite(got < 0 ? errno : EIO);
    for (ssize_t done = 0; done < got;) {
      ssize_t put =
          pwrite(target_fd_, buffer_.get() + done, static_cast<size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) FailWrite(errno);
      done += put;
    }
    at += got;
  }
  if (ftruncate(target_fd_, size) != 0) FailWrite(errno);
  if (fsync(target_fd_) != 0) FailWrite(errno);
  close(target_fd_);
  target_fd_ = -1;
}

// Gives the unnamed temporary file a name beside the target, so it can be
// renamed over it.
void OutputFile::LinkIntoFolder() {
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempName(target_, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = name;
      SetTemporaryToRemove(tempPath_);
      return;
    }
    if (errno != EEXIST) FailCreate(errno);
  }
  FailCreate(EEXIST);
}

void OutputFile::FailCreate(int error) const { FailCreate(ErrnoReason(error)); }

void OutputFile::FailCreate(const std::string& reason) const {
  throw OutputError(messages::CannotCreate(path_), path_, reason);
}

void OutputFile::FailWrite(int error) const {
  throw OutputError(std::string(messages::kWriteError), path_, ErrnoReason(error));
}
