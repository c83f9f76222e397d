// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "conversion/records/byte_scan.h"

// Calls visit(line) for each line of text, in order: the text ends at its
// first NUL; CR LF, a lone CR and a lone LF each end one line; a break at the
// very end adds no empty line. The views point into text. A visit that
// returns bool stops the walk by returning false.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  const char* p = text.data();
  const void* nul = text.empty() ? nullptr : std::memchr(p, '\0', text.size());
  const char* end = nul ? static_cast<const char*>(nul) : p + text.size();
  while (p < end) {
    const char* lineEnd = FindEither(p, end, '\r', '\n');
    std::string_view line(p, static_cast<size_t>(lineEnd - p));
    if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
      if (!visit(line)) return;
    } else {
      visit(line);
    }
    p = lineEnd;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

// The lines of text, as ForEachLine gives them.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines);
