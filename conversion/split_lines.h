// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "conversion/byte_scan.h"

// Calls visit(line) for each line of text, in order: the text ends at its
// first NUL; CR LF, a lone CR and a lone LF each end one line; a break at the
// very end adds no empty line. The views point into text.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  const char* p = text.data();
  const void* nul = text.empty() ? nullptr : std::memchr(p, '\0', text.size());
  const char* end = nul ? static_cast<const char*>(nul) : p + text.size();
  while (p < end) {
    const char* lineEnd = FindEither(p, end, '\r', '\n');
    visit(std::string_view(p, static_cast<size_t>(lineEnd - p)));
    p = lineEnd;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

// The lines of text, as ForEachLine gives them.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines);
