// SPDX-License-Identifier: MIT
#include "winui/selected_paths.h"

namespace {

// Splits the dialog's buffer at its NULs, then joins the first part, the folder, to each later
// name; a single part is already a full path and is returned alone.
bool IsAbsolute(std::wstring_view name) {
  return name.starts_with(L'\\') || (name.size() > 3 && name.substr(1, 2) == L":\\");
}

std::wstring Joined(std::wstring_view folder, std::wstring_view name) {
  if (IsAbsolute(name)) return std::wstring(name);
  std::wstring path(folder);
  if (!path.ends_with(L'\\')) path += L'\\';
  return path += name;
}

}  // namespace

std::vector<std::wstring> SelectedPaths(std::wstring_view returned) {
  std::vector<std::wstring_view> parts;
  for (size_t start = 0; start < returned.size();) {
    size_t end = returned.find(L'\0', start);
    if (end == std::wstring_view::npos) end = returned.size();
    // An empty part is the second NUL, so whatever lies behind it in the buffer is ignored.
    if (end == start) break;
    parts.push_back(returned.substr(start, end - start));
    start = end + 1;
  }
  if (parts.size() <= 1) return {parts.begin(), parts.end()};
  std::vector<std::wstring> paths;
  for (size_t i = 1; i < parts.size(); ++i) paths.push_back(Joined(parts[0], parts[i]));
  return paths;
}
