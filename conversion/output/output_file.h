// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/output/output_sink.h"

// The import text file being written. The bytes go to a temporary file, and
// Commit puts them in place: by renaming the temporary file over the output
// path in one step, where that keeps the file what it was to the user (a new
// file, or one whose folder, links, owner and group allow it); else by
// copying them over the output file itself once they are complete. Destroyed
// without Commit, it leaves the earlier output untouched and no temporary
// file behind. Errors throw OutputError with the user's text.
class OutputFile final : public OutputSink {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) override {
    if (bytes.size() <= kBufferSize - buffered_) {
      std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
      buffered_ += bytes.size();
    } else {
      WriteLarge(bytes);
    }
  }
  // Flushes to disk, keeps an earlier file's permissions and replaces it.
  void Commit() override;

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  bool ResolveTarget(struct stat& st);
  bool RenameKeepsTheFile(const std::string& folder, const struct stat& st) const;
  void OpenInPlace(const std::string& folder, const struct stat& st);
  bool CreateTemporary(const std::string& folder, const std::string& like, bool unnamedAllowed);
  void CheckNotLocked(int fd) const;
  void CopyOverTarget();
  void ReserveRoom(off_t size);
  void DropTemporary();
  void WriteLarge(std::string_view bytes);
  void Flush();
  void WriteOut(const char* data, size_t size);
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
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
  size_t written_ = 0;  // bytes in the file so far
  size_t advised_ = 0;  // bytes already sent on their way to disk
};
