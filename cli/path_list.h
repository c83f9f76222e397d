// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A list file that cannot be read; what() is the reason.
class ListError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The paths a list file names ("-": standard input), in order: one a line,
// a CR before the LF being part of the line end; with nul, each ended by a
// NUL byte instead. A byte order mark makes it UTF-8 or UTF-16 text
// (ListText). Empty entries are skipped. Throws ListError when the list
// cannot be read, and UsageError when a line list holds a NUL byte or an
// entry is longer than PATH_MAX (naming the list and the entry's number),
// each found as soon as it is read.
std::vector<std::string> ReadPathList(const std::string& list, bool nul);
