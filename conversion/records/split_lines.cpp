// SPDX-License-Identifier: MIT
#include "conversion/records/split_lines.h"

// Collects ForEachLine's views after emptying lines; they last only as long as text's bytes.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
}
