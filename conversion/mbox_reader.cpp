// SPDX-License-Identifier: MIT
#include "conversion/mbox_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "conversion/conversion_error.h"
#include "conversion/messages.h"

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr std::string_view kFrom = "From ";
constexpr std::string_view kLineFrom = "\nFrom ";

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

// Copies text, dropping one ">" from every line that reads ">From ",
// ">>From ", and so on.
FileBytes Unquoted(std::string_view text) {
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(text.size()), 0};
  char* out = bytes.data.get();
  size_t line = 0;
  while (line < text.size()) {
    size_t end = text.find('\n', line);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view current = text.substr(line, end - line);
    size_t quotes = current.find_first_not_of('>');
    if (quotes > 0 && quotes != std::string_view::npos &&
        current.substr(quotes).starts_with(kFrom)) {
      current.remove_prefix(1);
    }
    std::memcpy(out + bytes.size, current.data(), current.size());
    bytes.size += current.size();
    line = end;
  }
  return bytes;
}

}  // namespace

MboxReader::MboxReader(const std::string& path) : path_(path) {
  InputFile file(path_);
  file.CheckMail();
  fd_ = file.Release();
}

MboxReader::~MboxReader() = default;

bool MboxReader::Fill() {
  if (end_) return false;
  size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  ssize_t got;
  do {
    got = read(fd_.Get(), buffer_.data() + old, kChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Fail(path_, ErrnoReason(errno));
  buffer_.resize(old + static_cast<size_t>(got));
  if (got == 0) end_ = true;
  return got > 0;
}

// Drops the bytes before keepFrom, which have been handed out.
void MboxReader::Compact(size_t keepFrom) {
  buffer_.erase(0, keepFrom);
  at_ -= keepFrom;
}

// Where the message that starts at from ends: before the empty line that
// precedes the next separator (whose start goes to next), or at the end of
// the file, less a last empty line.
size_t MboxReader::FindMessageEnd(size_t from, size_t& next) {
  size_t search = from;
  for (;;) {
    size_t hit = buffer_.find(kLineFrom, search);
    while (hit != std::string::npos) {
      // hit is the line break that ends an empty line when the byte before
      // it ends the line before (LF, or CR LF).
      if (hit > 0 && buffer_[hit - 1] == '\n') {
        next = hit + 1;
        return hit;
      }
      if (hit > 1 && buffer_[hit - 1] == '\r' && buffer_[hit - 2] == '\n') {
        next = hit + 1;
        return hit - 1;
      }
      hit = buffer_.find(kLineFrom, hit + 1);
    }
    // A separator may straddle the end of what was read.
    search = std::max(from, buffer_.size() - std::min(buffer_.size(), kLineFrom.size()));
    if (!Fill()) break;
  }
  next = buffer_.size();
  std::string_view text(buffer_);
  text.remove_prefix(from);
  if (text.ends_with("\r\n\r\n")) return buffer_.size() - 2;
  if (text.ends_with("\n\n")) return buffer_.size() - 1;
  return buffer_.size();
}

bool MboxReader::Next(FileBytes& message) {
  while (buffer_.size() - at_ < kFrom.size() && Fill()) {
  }
  if (!started_) {
    started_ = true;
    if (buffer_.empty()) return false;
    if (!std::string_view(buffer_).starts_with(kFrom)) Fail(path_, "not an mbox");
  }
  if (at_ >= buffer_.size()) return false;
  Compact(at_);
  size_t lineEnd;
  while ((lineEnd = buffer_.find('\n')) == std::string::npos && Fill()) {
  }
  if (lineEnd == std::string::npos) {
    at_ = buffer_.size();
    message = FileBytes{};
    return true;
  }
  // Searching from the separator's own line break finds an empty message
  // right before the next separator.
  size_t next = 0;
  size_t end = FindMessageEnd(lineEnd, next);
  message = Unquoted(std::string_view(buffer_).substr(lineEnd + 1, end - lineEnd - 1));
  at_ = next;
  return true;
}
