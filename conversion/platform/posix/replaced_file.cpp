// SPDX-License-Identifier: MIT
#include "conversion/platform/replaced_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "conversion/platform/file_system.h"
#include "conversion/platform/temporary_cleanup.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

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

// Whether path is one of the kernel's links to a process's open descriptors
// (/proc/PID/fd/N, reached also as /dev/stdout or /dev/fd/N).
bool IsDescriptorLink(const std::string& path) {
  std::string folder = FolderOf(path);
  char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (real == nullptr) return false;
  std::string_view resolved(real);
  bool descriptors = resolved.starts_with("/proc/") && resolved.ends_with("/fd");
  std::free(real);
  return descriptors;
}

// The same for hard links (fs.protected_hardlinks): in a sticky,
// world-writable folder another user can link any file they can see under a
// name this run will write, so a file with more than one name there is
// written only when it is the user's own.
bool MayWriteThrough(const std::string& folder, const struct stat& st) {
  struct stat folderStat;
  if (stat(folder.c_str(), &folderStat) != 0) return false;
  bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
  return !shared || st.st_nlink <= 1 || st.st_uid == geteuid();
}

// Gives the new file the extended attributes of the old one (its ACL among
// them), so that a rename keeps them too. False when one cannot be copied.
bool CopyExtendedAttributes(const std::string& from, int to) {
  ssize_t size = llistxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string names(static_cast<size_t>(size), '\0');
  size = llistxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    ssize_t length = lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<size_t>(length), '\0');
    length = lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The temporary file is renamed over the output where that keeps the file
// what it was to the user (a new file, or one whose folder, links, owner and
// group allow it); else its bytes are copied over the output file itself
// once they are complete.
class ReplacedFile::Impl {
 public:
  explicit Impl(const std::string& path);
  ~Impl();
  void WriteOut(const char* data, size_t size);
  void Commit();

 private:
  static constexpr size_t kCopyStep = 1 << 20;

  bool ResolveTarget(struct stat& st);
  bool RenameKeepsTheFile(const std::string& folder, const struct stat& st) const;
  void OpenInPlace(const std::string& folder, const struct stat& st);
  bool CreateTemporary(const std::string& folder, const std::string& like, bool unnamedAllowed);
  void CheckNotLocked(int fd) const;
  void CopyOverTarget();
  void ReserveRoom(off_t size);
  void DropTemporary();
  void LinkIntoFolder();
  [[noreturn]] void FailCreate(int error) const;
  [[noreturn]] void FailCreate(const std::string& reason) const;
  [[noreturn]] void FailWrite(int error) const;

  std::string path_;      // as given, for messages
  std::string target_;    // the file replaced: path_ with symbolic links followed
  std::string tempPath_;  // the temporary file's name, once it has one
  int fd_ = -1;           // the temporary file
  int target_fd_ = -1;    // the output itself, when it is written in place
  off_t oldSize_ = 0;
  bool keepMode_ = false;  // an existing file is replaced: its mode and owner stay
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  size_t written_ = 0;  // bytes in the file so far
  size_t advised_ = 0;  // bytes already sent on their way to disk
};

ReplacedFile::Impl::Impl(const std::string& path) : path_(path), target_(path) {
  if (path.empty()) FailCreate(ENOENT);
  struct stat st;
  bool exists = ResolveTarget(st);
  std::string folder = FolderOf(target_);
  if (folder.empty()) folder = ".";
  // Decided before any mail is read, so that a refusal comes before the work.
  if (exists && !MayWriteThrough(folder, st)) {
    FailCreate(Translated("hard link in a shared folder not written"));
  }
  if (!exists || RenameKeepsTheFile(folder, st)) {
    if (exists) CheckNotLocked(open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!CreateTemporary(folder, target_, CanNameUnnamedFiles())) {
      FailCreate(TranslatedWith("cannot create a temporary file in %s", folder) + ": " +
                 SystemReason(errno));
    }
    // What the new file cannot be given, the old one keeps by being written
    // in place.
    if (!exists || CopyExtendedAttributes(target_, fd_)) return;
    DropTemporary();
  }
  OpenInPlace(folder, st);
}

// Follows symbolic links at the output path where they may be followed, and
// checks what lies at the end. True when it is an existing file (st tells of
// it), false when the output is new.
bool ReplacedFile::Impl::ResolveTarget(struct stat& st) {
  // A terminal, a pipe or a device, also behind links (/dev/stdout), is never
  // replaced by a regular file.
  struct stat followed;
  if (stat(target_.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
      !S_ISDIR(followed.st_mode)) {
    FailCreate(Translated("not a regular file"));
  }
  for (int hops = 0;; ++hops) {
    if (lstat(target_.c_str(), &st) != 0) {
      if (errno != ENOENT) FailCreate(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == kMaxLinkHops) FailCreate(ELOOP);
    // /dev/stdout, /dev/fd/N: a descriptor the program was given, whose file
    // a rename would take from under whoever holds it (the shell writing a
    // log around the run), never a file to replace.
    if (IsDescriptorLink(target_)) FailCreate(Translated("not a regular file"));
    if (!MayFollow(target_, st))
      FailCreate(Translated("symbolic link in a shared folder not followed"));
    std::string link(static_cast<size_t>(st.st_size) + 256, '\0');
    ssize_t length = readlink(target_.c_str(), link.data(), link.size());
    if (length < 0) FailCreate(errno);
    link.resize(static_cast<size_t>(length));
    target_ = link.starts_with('/') ? link : FolderOf(target_) + link;
  }
  if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
  // Devices, FIFOs and sockets are never replaced by a regular file.
  if (!S_ISREG(st.st_mode)) FailCreate(Translated("not a regular file"));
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
bool ReplacedFile::Impl::RenameKeepsTheFile(const std::string& folder,
                                            const struct stat& st) const {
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
void ReplacedFile::Impl::OpenInPlace(const std::string& folder, const struct stat& st) {
  // Without waiting, so that a FIFO put in its place meanwhile cannot block
  // the run; it must still be the file that was checked.
  target_fd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (target_fd_ < 0)
    FailCreate(errno == ENXIO ? Translated("not a regular file") : SystemReason(errno));
  struct stat opened;
  if (fstat(target_fd_, &opened) != 0) FailCreate(errno);
  if (!S_ISREG(opened.st_mode)) FailCreate(Translated("not a regular file"));
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    FailCreate(Translated("replaced by another program meanwhile"));
  }
  CheckNotLocked(dup(target_fd_));
  oldSize_ = st.st_size;
  bool created = faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 &&
                 CreateTemporary(folder, target_, true);
  std::string elsewhere = TemporaryFolder();
  if (!created && !CreateTemporary(elsewhere, elsewhere + "/" + BaseOf(target_), true)) {
    FailCreate(TranslatedWith("cannot create a temporary file in %s", elsewhere) + ": " +
               SystemReason(errno));
  }
}

// Another program that holds the output under an exclusive lock is writing
// it: it is not replaced under that program. Takes fd and closes it.
void ReplacedFile::Impl::CheckNotLocked(int fd) const {
  SystemFile file(fd);
  if (fd >= 0 && HeldByOtherProgram(file)) FailCreate(Translated("locked by another program"));
}

// Creates the temporary file in folder: unnamed where unnamedAllowed and the
// file system has unnamed files, else named after like (a path in folder)
// and created exclusively.
bool ReplacedFile::Impl::CreateTemporary(const std::string& folder, const std::string& like,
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

ReplacedFile::Impl::~Impl() {
  DropTemporary();
  if (target_fd_ >= 0) close(target_fd_);
}

void ReplacedFile::Impl::DropTemporary() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
    SetTemporaryToRemove({});
  }
}

void ReplacedFile::Impl::WriteOut(const char* data, size_t size) {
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

void ReplacedFile::Impl::Commit() {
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

// Puts the finished text into the output file itself: room for all of it
// first, so that a full disk shows before any old byte changes; then the
// bytes from the start, the new length and the flush, which no signal may
// interrupt, since a file half overwritten is neither the old text nor the
// new.
void ReplacedFile::Impl::CopyOverTarget() {
  off_t size = static_cast<off_t>(written_);
  ReserveRoom(size);
  auto buffer = std::make_unique_for_overwrite<char[]>(kCopyStep);
  SignalsDeferred deferred;
  off_t at = 0;
  while (at < size) {
    size_t want = static_cast<size_t>(std::min<off_t>(size - at, kCopyStep));
    ssize_t got = pread(fd_, buffer.get(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) FailWrite(got < 0 ? errno : EIO);
    for (ssize_t done = 0; done < got;) {
      ssize_t put =
          pwrite(target_fd_, buffer.get() + done, static_cast<size_t>(got - done), at + done);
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

// Makes sure the whole new text has disk blocks before the first old byte is
// overwritten, also where it is not longer than the old text (a sparse file
// has no blocks to overwrite into). The size stays, so that a failure leaves
// the file as it was.
void ReplacedFile::Impl::ReserveRoom(off_t size) {
  if (size == 0 || fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return;
  if (errno != EOPNOTSUPP && errno != ENOSYS) FailWrite(errno);
  // No reservation on this file system: the free space must do.
  struct stat st;
  struct statvfs fs;
  if (fstat(target_fd_, &st) != 0 || fstatvfs(target_fd_, &fs) != 0) FailWrite(errno);
  unsigned long long held = static_cast<unsigned long long>(st.st_blocks) * 512;
  unsigned long long needed = static_cast<unsigned long long>(size);
  unsigned long long free =
      static_cast<unsigned long long>(geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * fs.f_frsize;
  if (needed > held && needed - held > free) FailWrite(ENOSPC);
}

// Gives the unnamed temporary file a name beside the target, so it can be
// renamed over it.
void ReplacedFile::Impl::LinkIntoFolder() {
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

void ReplacedFile::Impl::FailCreate(int error) const { FailCreate(SystemReason(error)); }

void ReplacedFile::Impl::FailCreate(const std::string& reason) const {
  throw OutputError(messages::CannotCreate(path_), path_, reason);
}

void ReplacedFile::Impl::FailWrite(int error) const {
  throw OutputError(std::string(messages::kWriteError), path_, SystemReason(error));
}

ReplacedFile::ReplacedFile(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}

ReplacedFile::~ReplacedFile() = default;

void ReplacedFile::Write(const char* data, size_t size) { impl_->WriteOut(data, size); }

void ReplacedFile::Commit() { impl_->Commit(); }
