// SPDX-License-Identifier: MIT
#include "conversion/platform/file_system.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>

#include "conversion/platform/win32/system_text.h"
#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/translation.h"

namespace {

HANDLE Handle(SystemFile::Native native) { return reinterpret_cast<HANDLE>(native); }

int LastError() { return static_cast<int>(GetLastError()); }

// NtQueryInformationFile's FileInternalInformation, which winternl.h leaves out.
struct FileInternal {
  LARGE_INTEGER IndexNumber;
};
constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

// A reparse point (a symbolic link, a junction) is a link: never followed
// where links are not.
FileKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kRegular;
}

FileStatus StatusOfHandle(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  status.kind = KindOfAttributes(info.dwFileAttributes);
  // A console, a pipe or a device opened by name is no file.
  if (status.kind == FileKind::kRegular && GetFileType(file) != FILE_TYPE_DISK) {
    status.kind = FileKind::kOther;
  }
  status.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  status.id = {info.dwVolumeSerialNumber,
               (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return status;
}

// Opens path for reading its attributes or contents, a folder too. share
// says what other programs may do with it meanwhile.
HANDLE Open(const std::string& path, DWORD access, bool follow,
            DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(WidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) CloseHandle(Handle(native_));
    native_ = other.Release();
  }
  return *this;
}

SystemFile::~SystemFile() {
  if (IsOpen()) CloseHandle(Handle(native_));
}

SystemFile::Native SystemFile::Release() {
  Native native = native_;
  native_ = kNone;
  return native;
}

int StandardStream(int which, SystemFile::Native& stream) {
  static constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE handle = GetStdHandle(kStreams[which]);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  stream = reinterpret_cast<SystemFile::Native>(handle);
  return 0;
}

bool IsTerminal(SystemFile::Native stream) {
  DWORD mode;
  return GetConsoleMode(Handle(stream), &mode) != 0;
}

// Not shared for writing: a file another program has open to write it is
// refused (a sharing violation), as Windows programs tell that a file is
// being written.
int OpenToRead(const std::string& path, SystemFile& file, bool) {
  HANDLE handle = Open(path, GENERIC_READ, true, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = SystemFile(reinterpret_cast<SystemFile::Native>(handle));
  return 0;
}

// The file's index from the native API: the Win32 calls that give it give
// the volume's serial number too, which Wine looks up slowly (0.7 ms a file).
int StatusOf(const SystemFile& file, FileStatus& status) {
  HANDLE handle = Handle(file.Get());
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return LastError();
  }
  IO_STATUS_BLOCK io;
  FileInternal internal;
  NTSTATUS result =
      NtQueryInformationFile(handle, &io, &internal, sizeof internal, kFileInternalInformation);
  if (result != 0) return static_cast<int>(RtlNtStatusToDosError(result));
  status.kind = KindOfAttributes(basic.FileAttributes);
  if (status.kind == FileKind::kRegular && GetFileType(handle) != FILE_TYPE_DISK) {
    status.kind = FileKind::kOther;
  }
  status.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  status.id = {0, static_cast<uint64_t>(internal.IndexNumber.QuadPart)};
  return 0;
}

bool SameFile(const SystemFile& file, const FileStatus& status, const FileId& other) {
  if (status.id.index != other.index) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(Handle(file.Get()), &info) &&
         info.dwVolumeSerialNumber == other.device;
}

int PathStatus(const std::string& path, bool follow, FileStatus& status) {
  SystemFile file(reinterpret_cast<SystemFile::Native>(Open(path, 0, follow)));
  if (!file.IsOpen()) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(file.Get()), &info)) return LastError();
  status = StatusOfHandle(Handle(file.Get()), info);
  return 0;
}

int ReadSome(SystemFile::Native file, char* into, size_t most, size_t& got) {
  DWORD done = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(most, 1u << 30));
  if (!ReadFile(Handle(file), into, want, &done, nullptr)) {
    // The writer of a pipe has closed it: its end.
    if (GetLastError() != ERROR_BROKEN_PIPE) return LastError();
    done = 0;
  }
  got = done;
  return 0;
}

int ReadAt(const SystemFile& file, char* into, size_t most, uint64_t at, size_t& got) {
  // A positioned read moves the file's offset: put it back, as pread would
  // not have moved it.
  LARGE_INTEGER zero{}, before;
  if (!SetFilePointerEx(Handle(file.Get()), zero, &before, FILE_CURRENT)) return LastError();
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD done = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(most, 1u << 30));
  BOOL read = ReadFile(Handle(file.Get()), into, want, &done, &where);
  int error = read || GetLastError() == ERROR_HANDLE_EOF ? 0 : LastError();
  SetFilePointerEx(Handle(file.Get()), before, nullptr, FILE_BEGIN);
  got = error == 0 ? done : 0;
  return error;
}

int WriteAll(SystemFile::Native file, const char* data, size_t size) {
  while (size > 0) {
    DWORD done = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!WriteFile(Handle(file), data, want, &done, nullptr)) return LastError();
    data += done;
    size -= done;
  }
  return 0;
}

// Another program that has the file open to write it is refused by the
// open itself (OpenToRead); one that holds a lock on it without that access
// cannot be writing it. A lock check would cost a server call per file under
// Wine.
bool HeldByOtherProgram(const SystemFile&) { return false; }

int ListEntries(const std::string& folder, std::vector<FolderEntry>& entries,
                const std::atomic<bool>* stop) {
  SystemFile dir(reinterpret_cast<SystemFile::Native>(Open(folder, FILE_LIST_DIRECTORY, true)));
  if (!dir.IsOpen()) return LastError();
  // Each entry's file id comes with its name, so that the output is found
  // without opening every file.
  alignas(8) static thread_local char buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (stop == nullptr || !stop->load(std::memory_order_relaxed)) {
    if (!GetFileInformationByHandleEx(Handle(dir.Get()), kind, buffer, sizeof buffer)) {
      int error = LastError();
      return error == ERROR_NO_MORE_FILES ? 0 : error;
    }
    kind = FileIdBothDirectoryInfo;
    for (auto* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buffer);;
         entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<char*>(entry) +
                                                          entry->NextEntryOffset)) {
      std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        entries.push_back({Utf8(name), KindOfAttributes(entry->FileAttributes),
                           static_cast<uint64_t>(entry->FileId.QuadPart)});
      }
      if (entry->NextEntryOffset == 0) break;
    }
  }
  return 0;
}

// Without best fit, which would turn a character into a different one
// silently.
std::string TextInRecord(std::string_view name) {
  std::wstring wide = Wide(name);
  if (wide.empty()) return {};
  auto length = static_cast<int>(wide.size());
  int size =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, "?", nullptr);
  std::string local(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), length, local.data(), size, "?",
                      nullptr);
  return local;
}

std::string Joined(const std::string& folder, const std::string& name) {
  bool separated = folder.ends_with('/') || folder.ends_with('\\') || folder.ends_with(':');
  return separated ? folder + name : folder + "\\" + name;
}

std::string SystemReason(int error) { return SystemText(static_cast<unsigned long>(error)); }

// Windows itself says only "access denied" when a folder is opened as a file.
std::string IsFolderReason() { return Translated("Is a directory"); }

// Windows gives a process millions of handles: this is what it says when
// they are gone.
bool IsOutOfHandles(int error) { return error == ERROR_TOO_MANY_OPEN_FILES; }

const size_t kLongestPath = 32767 * 3;

// Windows has no small limit on open handles.
size_t OpenFilesAllowed(size_t most) { return most; }

// Large pages need a privilege users do not have.
void AdviseLargeBuffer(char*, size_t) {}
