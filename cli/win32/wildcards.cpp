// SPDX-License-Identifier: MIT
#include "cli/wildcards.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "cli/translation.h"
#include "conversion/platform/file_system.h"
#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"

namespace {

size_t UnitsOfCharacter(std::wstring_view text, size_t at) {
  bool pair = at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) && IS_LOW_SURROGATE(text[at + 1]);
  return pair ? 2 : 1;
}

// Windows' own comparison of names, which ignores case.
bool SameCharacter(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether name matches pattern: * any characters, ? one. Compared here, not
// by FindFirstFileExW, whose patterns match the short 8.3 names too (*.eml
// would give a.emlx) and whose *.* matches names without a dot.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::wstring_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
      continue;
    }
    if (p < pattern.size()) {
      size_t units = UnitsOfCharacter(name, n);
      size_t patternUnits = UnitsOfCharacter(pattern, p);
      if (pattern[p] == L'?' ||
          SameCharacter(pattern.substr(p, patternUnits), name.substr(n, units))) {
        p += pattern[p] == L'?' ? 1 : patternUnits;
        n += units;
        continue;
      }
    }
    // The last * takes one character more, and the rest is tried again.
    if (star == std::wstring_view::npos) return false;
    p = star + 1;
    resume += UnitsOfCharacter(name, resume);
    n = resume;
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

[[noreturn]] void Fail(const std::string& operand, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), operand, reason);
}

// The names in folder (as typed, with its separator) that pattern matches.
std::vector<std::string> MatchingNames(const std::string& folder, const std::wstring& pattern,
                                       const std::string& operand) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(WidePath(folder + "*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's empty root has not even "." to list.
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) Fail(operand, SystemReason(static_cast<int>(error)));
    return names;
  }
  const bool dotted = pattern.starts_with(L'.');
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // As a shell's glob passes over dot-files, and dir over hidden ones.
    bool hidden = name.starts_with(L'.') || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    if (hidden && !dotted) continue;
    if (Matches(pattern, name)) names.push_back(Utf8(name));
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) Fail(operand, SystemReason(static_cast<int>(error)));
  return names;
}

void Expand(const std::string& operand, std::vector<std::string>& expanded) {
  size_t cut = operand.find_last_of("\\/");
  // "C:*.eml" is in the current folder of drive C.
  if (cut == std::string::npos && operand.size() >= 2 && operand[1] == ':') cut = 1;
  std::string folder = cut == std::string::npos ? "" : operand.substr(0, cut + 1);
  std::wstring pattern = Wide(operand.substr(folder.size()));
  // * and ? cannot be in a Windows name, so a name holding none is a name.
  if (pattern.find_first_of(L"*?") == std::wstring::npos) {
    expanded.push_back(operand);
    return;
  }
  std::vector<std::string> names = MatchingNames(folder, pattern, operand);
  if (names.empty()) Fail(operand, _("no file matches the pattern"));
  // Byte order of the UTF-8 names, as a shell's glob in the C locale sorts.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) expanded.push_back(folder + name);
}

}  // namespace

std::vector<std::string> ExpandedOperands(std::vector<std::string> operands) {
  std::vector<std::string> expanded;
  expanded.reserve(operands.size());
  for (const std::string& operand : operands) Expand(operand, expanded);
  return expanded;
}
