// SPDX-License-Identifier: MIT
#include "conversion/inputs/mbox_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "conversion/inputs/mbox_separator.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr std::string_view kFrom = "From ";
constexpr std::string_view kLineFrom = "\nFrom ";

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

// Copies text, dropping one ">" from every line that reads ">From ",
// ">>From ", and so on. Even an empty message gets bytes of its own, so that
// no one is handed a null pointer.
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

MboxReader::MboxReader(const std::string& path, bool found) : path_(path), found_(found) {
  InputFile file(path_);
  file.CheckMail();
  file_ = file.Release();
}

MboxReader::MboxReader(const std::string& path, SystemFile file, bool found)
    : path_(path), found_(found), file_(std::move(file)) {}

MboxReader::~MboxReader() = default;

bool MboxReader::Fill() {
  if (end_) return false;
  size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  size_t got = 0;
  if (int error = ReadSome(file_.Get(), buffer_.data() + old, kChunk, got)) {
    Fail(path_, SystemReason(error));
  }
  buffer_.resize(old + got);
  if (got == 0) end_ = true;
  return got > 0;
}

// Drops the bytes handed out once they are at least as many as those kept,
// so that every byte is moved at most once on average, whatever the size of
// the messages.
void MboxReader::DropHandedOut() {
  if (at_ == 0 || at_ < buffer_.size() - at_) return;
  buffer_.erase(0, at_);
  at_ = 0;
}

// The line feed ending the line that starts at from, reading on as needed
// but no further than most bytes; npos when there is none.
size_t MboxReader::LineEnd(size_t from, size_t most) {
  size_t searched = from;
  for (;;) {
    size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos) return end - from <= most ? end : std::string::npos;
    searched = buffer_.size();
    if (searched - from > most || !Fill()) return std::string::npos;
  }
}

bool MboxReader::SeparatorAt(size_t start) {
  size_t end = LineEnd(start, kMaxSeparatorLine);
  if (end == std::string::npos) return false;
  return IsMboxSeparator(std::string_view(buffer_).substr(start, end - start));
}

// Decides how the file is split, or that it is none: false when it gives no
// message.
bool MboxReader::Start() {
  started_ = true;
  while (buffer_.size() < kFrom.size() && Fill()) {
  }
  if (buffer_.empty()) return false;
  careful_ = SeparatorAt(0);
  if (careful_) return true;
  if (!found_ && std::string_view(buffer_).starts_with(kFrom)) return true;
  if (found_) return false;
  Fail(path_, Translated("not an mbox"));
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
      size_t end = std::string::npos;
      if (hit > 0 && buffer_[hit - 1] == '\n') {
        end = hit;
      } else if (hit > 1 && buffer_[hit - 1] == '\r' && buffer_[hit - 2] == '\n') {
        end = hit - 1;
      }
      if (end != std::string::npos && (!careful_ || SeparatorAt(hit + 1))) {
        next = hit + 1;
        return end;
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
  if (!started_ && !Start()) {
    end_ = true;
    at_ = buffer_.size();
    return false;
  }
  if (at_ >= buffer_.size() && !Fill()) return false;
  DropHandedOut();
  size_t lineEnd = LineEnd(at_, std::string::npos);
  if (lineEnd == std::string::npos) {
    at_ = buffer_.size();
    message = Unquoted({});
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
