// SPDX-License-Identifier: MIT
#include "conversion/platform/replaced_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "conversion/platform/file_system.h"
#include "conversion/platform/temporary_cleanup.h"
#include "conversion/platform/win32/system_text.h"
#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

// The temporary file's name beside the output: on the same volume, as
// ReplaceFileW needs, and unlike any other run's. The part taken from the
// output's name is shortened so that the name fits a folder entry's 255
// UTF-16 units whatever the output's length.
std::string TemporaryName(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> serial{0};
  size_t slash = path.find_last_of("/\\:");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string suffix = "." + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(serial++) + "-" + std::to_string(attempt) + ".tmp";
  std::wstring base = Wide(path.substr(folder.size()));
  base.resize(std::min(base.size(), 255 - 1 - suffix.size()));
  return folder + "." + Utf8(base) + suffix;
}

// ReplaceFileW gives the new file the old one's attributes on Windows, not
// under Wine: given here too, so that a hidden or archived output stays so
// wherever the program runs.
void KeepAttributes(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD attributes = GetFileAttributesW(from.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept)) {
    SetFileAttributesW(to.c_str(), attributes & kKept);
  }
}

}  // namespace

// The new text goes to a temporary file beside the output, which is then
// put in the output's place: ReplaceFileW for an existing output, which keeps
// its ACL, attributes, alternate streams and creation time; a move for a new
// one.
class ReplacedFile::Impl {
 public:
  explicit Impl(const std::string& path);
  ~Impl();
  void Write(const char* data, size_t size);
  void Commit();

 private:
  void CheckTarget();
  void CreateTemporary();
  void DropTemporary();
  [[noreturn]] void FailCreate(const std::string& reason) const {
    throw OutputError(messages::CannotCreate(path_), path_, reason);
  }
  [[noreturn]] void FailWrite(DWORD error) const {
    throw OutputError(std::string(messages::kWriteError), path_, SystemText(error));
  }

  std::string path_;
  bool exists_ = false;
  std::string tempPath_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

ReplacedFile::Impl::Impl(const std::string& path) : path_(path) {
  if (path.empty()) FailCreate(SystemText(ERROR_PATH_NOT_FOUND));
  CheckTarget();
  CreateTemporary();
}

// Decided before any mail is read, so that a refusal comes before the work:
// a folder, a device, a read-only file, or one another program holds open
// (the database importing it) is not replaced.
void ReplacedFile::Impl::CheckTarget() {
  std::wstring target = WidePath(path_);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) FailCreate(SystemText(error));
    return;
  }
  exists_ = true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) FailCreate(IsFolderReason());
  if (attributes & FILE_ATTRIBUTE_READONLY) FailCreate(Translated("the file is read-only"));
  // What ReplaceFileW will need of the old file, asked now.
  HANDLE old = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (old == INVALID_HANDLE_VALUE) FailCreate(SystemText(GetLastError()));
  bool disk = GetFileType(old) == FILE_TYPE_DISK;
  CloseHandle(old);
  if (!disk) FailCreate(Translated("not a regular file"));
}

void ReplacedFile::Impl::CreateTemporary() {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = TemporaryName(path_, attempt);
    // Shared for deletion, so that Ctrl+C can remove it while it is open.
    file_ = CreateFileW(WidePath(tempPath_).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) {
      SetTemporaryToRemove(tempPath_);
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  DWORD error = GetLastError();
  tempPath_.clear();
  size_t slash = path_.find_last_of("/\\:");
  std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  FailCreate(TranslatedWith("cannot create a temporary file in %s", folder) + ": " +
             SystemText(error));
}

ReplacedFile::Impl::~Impl() { DropTemporary(); }

void ReplacedFile::Impl::DropTemporary() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!tempPath_.empty()) {
    DeleteFileW(WidePath(tempPath_).c_str());
    tempPath_.clear();
    SetTemporaryToRemove({});
  }
}

void ReplacedFile::Impl::Write(const char* data, size_t size) {
  while (size > 0) {
    DWORD done = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!WriteFile(file_, data, want, &done, nullptr)) FailWrite(GetLastError());
    data += done;
    size -= done;
  }
}

void ReplacedFile::Impl::Commit() {
  if (!FlushFileBuffers(file_)) FailWrite(GetLastError());
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  std::wstring target = FullWidePath(path_);
  std::wstring temporary = FullWidePath(tempPath_);
  KeepAttributes(target, temporary);
  BOOL replaced = exists_ ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                          : MoveFileExW(temporary.c_str(), target.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) {
    DWORD error = GetLastError();
    DropTemporary();
    FailCreate(SystemText(error));
  }
  tempPath_.clear();
  SetTemporaryToRemove({});
}

ReplacedFile::ReplacedFile(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}

ReplacedFile::~ReplacedFile() = default;

void ReplacedFile::Write(const char* data, size_t size) { impl_->Write(data, size); }

void ReplacedFile::Commit() { impl_->Commit(); }
