// SPDX-License-Identifier: MIT
#include "cli/win32/console_streams.h"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "conversion/platform/win32/wide_text.h"

namespace {

// Gathers the bytes until a flush, so that a character's UTF-8 bytes reach
// the console together.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode;
    // GetConsoleMode fails on a file or pipe, which is how sync later chooses between wide text
    // and plain bytes.
    console_ = GetConsoleMode(handle_, &mode) != 0;
  }

 protected:
  // No put area is ever set, so single characters arrive here one by one. At eof the result is 0,
  // since returning eof would mean failure.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<size_t>(size));
    return size;
  }
  int sync() override {
    bool written = console_ ? WriteWide() : WriteBytes();
    // Cleared even when the write failed, so the same text is not sent again at the next flush;
    // the -1 tells the stream of the failure.
    pending_.clear();
    return written ? 0 : -1;
  }

 private:
  bool WriteWide() {
    std::wstring wide = Wide(pending_);
    DWORD done = 0;
    return wide.empty() ||
           WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
  }
  bool WriteBytes() {
    DWORD done = 0;
    return pending_.empty() ||
           WriteFile(handle_, pending_.data(), static_cast<DWORD>(pending_.size()), &done, nullptr);
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

}  // namespace

void UseConsoleStreams() {
  // Static because the streams keep only a pointer to their buffer and go on using it after this
  // function returns.
  static ConsoleBuffer output(STD_OUTPUT_HANDLE);
  static ConsoleBuffer error(STD_ERROR_HANDLE);
  std::cout.rdbuf(&output);
  std::cerr.rdbuf(&error);
  // Standard error shows each message at once, as it is unbuffered elsewhere.
  std::cerr.setf(std::ios::unitbuf);
}
