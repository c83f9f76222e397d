// SPDX-License-Identifier: MIT
#include "cli/quote.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c) {
  // As a negative char, a byte of a non-ASCII name would pass for less than 0x20 and be escaped.
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string Escape(char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default: {
      char hex[8];
      // Always three octal digits, so ESC becomes \033.
      std::snprintf(hex, sizeof hex, "\\%03o", static_cast<unsigned char>(c));
      return hex;
    }
  }
}

}  // namespace

std::string Quoted(std::string_view path) {
  // An empty name is shown as one, not as nothing at all.
  if (path.empty()) return "''";
  if (std::none_of(path.begin(), path.end(), IsControl)) return std::string(path);
  std::string quoted;
  // Whether a '...' stretch is open; control bytes stand outside it, each in its own $'...'.
  bool inPlain = false;
  for (char c : path) {
    if (IsControl(c)) {
      if (inPlain) quoted += '\'';
      inPlain = false;
      quoted += "$'" + Escape(c) + "'";
    } else {
      if (!inPlain) quoted += '\'';
      inPlain = true;
      if (c == '\'') {
        // No quote can stand inside '...': this closes it, adds an escaped quote and opens it
        // again, so it's becomes 'it'\''s'.
        quoted += "'\\''";
      } else {
        quoted += c;
      }
    }
  }
  if (inPlain) quoted += '\'';
  return quoted;
}
