// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The full paths of what the open dialog returned, in its order: one full
// path, or a folder followed by names, each ended by a NUL, the list by a
// second. A name that is already absolute is taken as it comes.
std::vector<std::wstring> SelectedPaths(std::wstring_view returned);
