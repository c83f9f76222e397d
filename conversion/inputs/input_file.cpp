// SPDX-License-Identifier: MIT
#include "conversion/inputs/input_file.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

// Room for a mail's bytes. A large one is asked to sit on huge pages: on a
// virtual machine, faulting a gigabyte in page by page took longer than
// reading it.
std::unique_ptr<char[]> Room(size_t capacity) {
  constexpr size_t kHugePage = 2 << 20;
  auto room = std::make_unique_for_overwrite<char[]>(capacity);
  if (capacity >= 2 * kHugePage) AdviseLargeBuffer(room.get(), capacity);
  return room;
}

// The whole file, in one read where its size is right.
FileBytes ReadWhole(const std::string& path, const SystemFile& file, size_t size) {
  // One byte more than the size, so that the end is seen at once; a file that
  // grows while it is read is read to its new end.
  size_t capacity = size + 1;
  FileBytes bytes{Room(capacity), 0};
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      auto larger = Room(capacity);
      std::copy_n(bytes.data.get(), bytes.size, larger.get());
      bytes.data = std::move(larger);
    }
    size_t got = 0;
    if (int error =
            ReadSome(file.Get(), bytes.data.get() + bytes.size, capacity - bytes.size, got)) {
      Fail(path, SystemReason(error));
    }
    bytes.size += got;
    if (got == 0) return bytes;
    // A short read that brings exactly the file's size is its end: no second
    // call to learn it. Where the size is unknown or wrong (/proc, some
    // network file systems), reading goes on to the real end.
    if (bytes.size < capacity && bytes.size == size) return bytes;
  }
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  if (int error = OpenToRead(path, file_)) {
    if (IsOutOfHandles(error)) {
      throw OutOfDescriptors(std::string(messages::kCannotOpenInput), path_, SystemReason(error));
    }
    Fail(path_, SystemReason(error));
  }
  if (int error = StatusOf(file_, status_)) Fail(path_, SystemReason(error));
}

InputFile::~InputFile() = default;

void InputFile::CheckMail() const {
  if (IsFolder()) Fail(path_, IsFolderReason());
  if (status_.kind != FileKind::kRegular) Fail(path_, Translated("not a regular file"));
  if (HeldByOtherProgram(file_)) Fail(path_, Translated("locked by another program"));
}

FileBytes InputFile::ReadAll() const {
  try {
    return ReadWhole(path_, file_, Size());
  } catch (const std::bad_alloc&) {
    Fail(path_, Translated("not enough memory"));
  }
}

std::string InputFile::Head(size_t most) const {
  std::string head(most, '\0');
  size_t got = 0;
  if (int error = ReadAt(file_, head.data(), most, 0, got)) Fail(path_, SystemReason(error));
  head.resize(got);
  return head;
}

FileBytes ReadMailFile(const std::string& path) {
  InputFile file(path);
  file.CheckMail();
  return file.ReadAll();
}
