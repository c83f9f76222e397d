// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the core asks of the file system, one implementation per system.
// Paths are UTF-8 on Windows and bytes elsewhere. Calls give 0 or the
// system's error code, whose text SystemReason gives.

// A file as the file system knows it, whatever its names.
struct FileId {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

enum class FileKind { kUnknown, kRegular, kFolder, kLink, kOther };

struct FileStatus {
  FileKind kind = FileKind::kUnknown;
  uint64_t size = 0;
  FileId id;
};

// An open file, folder or standard stream, closed when it goes.
class SystemFile {
 public:
  using Native = intptr_t;
  static constexpr Native kNone = -1;

  SystemFile() = default;
  explicit SystemFile(Native native) : native_(native) {}
  SystemFile(SystemFile&& other) noexcept : native_(other.Release()) {}
  SystemFile& operator=(SystemFile&& other) noexcept;
  ~SystemFile();

  bool IsOpen() const { return native_ != kNone; }
  Native Get() const { return native_; }
  Native Release();

 private:
  Native native_ = kNone;
};

// The standard streams, not owned: 0 input, 1 output, 2 error; an error
// where the program was started without one.
int StandardStream(int which, SystemFile::Native& stream);
bool IsTerminal(SystemFile::Native stream);

// Opens a file or folder for reading, never as the controlling terminal;
// without waiting for a FIFO's writer, unless a stream is to be read through
// (a list of paths from a pipe).
int OpenToRead(const std::string& path, SystemFile& file, bool stream = false);
// On Windows id.device is left 0: the volume's serial number costs a slow
// call under Wine, for every file; SameFile asks for it only when the rest
// of the id matches.
int StatusOf(const SystemFile& file, FileStatus& status);
// Whether the open file (status from StatusOf) is the one other names.
bool SameFile(const SystemFile& file, const FileStatus& status, const FileId& other);
// What a path names; a symbolic link (or other reparse point) is kLink
// unless follow.
int PathStatus(const std::string& path, bool follow, FileStatus& status);
// At most most bytes from the file's offset (at < 0) or from at; got 0 at
// the end.
int ReadSome(SystemFile::Native file, char* into, size_t most, size_t& got);
int ReadAt(const SystemFile& file, char* into, size_t most, uint64_t at, size_t& got);
// All of the bytes, or the error that stopped them.
int WriteAll(SystemFile::Native file, const char* data, size_t size);
// Whether another program holds the open file under an exclusive lock, which
// means it is writing it.
bool HeldByOtherProgram(const SystemFile& file);

// A folder's entries but "." and "..". The kind is kUnknown, and the index
// 0, where listing does not tell. Stops early when *stop turns true.
struct FolderEntry {
  std::string name;
  FileKind kind = FileKind::kUnknown;
  uint64_t index = 0;
};
int ListEntries(const std::string& folder, std::vector<FolderEntry>& entries,
                const std::atomic<bool>* stop);
// Text the user gave, a file's name or the width typed, as the import
// text's "#F" and "#W" lines hold it: on Unix its bytes; on Windows its code
// page 932 form, what the database there reads, with "?" for a character
// that has none.
std::string TextInRecord(std::string_view name);

// path joined to a name in its folder.
std::string Joined(const std::string& folder, const std::string& name);

// The reason text of an error code, in the user's language.
std::string SystemReason(int error);
// The texts of common failures, in the same words.
std::string IsFolderReason();
bool IsOutOfHandles(int error);

// The longest path the system opens, in bytes (PATH_MAX; on Windows the
// 32,767 UTF-16 units of a long path, in UTF-8).
extern const size_t kLongestPath;

// How many files the process may hold open at once, at most most.
size_t OpenFilesAllowed(size_t most);
// Asks the system to back a large buffer by large pages, where it can:
// faulting a gigabyte in page by page can take longer than reading it.
void AdviseLargeBuffer(char* start, size_t size);
